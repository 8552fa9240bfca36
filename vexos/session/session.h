// What VEXOS's start-up fixes for the whole program run and every window
// reads: the start-up settings, the product's system options, the working
// date and what the command line asked for. Plain data; the start-up fills
// it once and passes it on by reference.
#pragma once

#include <optional>
#include <string>

#include "common/date.h"
#include "common/format_settings.h"
#include "vexos/session/command_line.h"
#include "vexos/store/stack_file.h"
#include "vexos/store/user_rights.h"

namespace vexo::session {

// The product's system options (first record of Sysop.qc), held as read;
// values that could not be read stay empty.
struct SystemOptions {
  std::string altIdCap;         // 1 character
  std::string maxChar;          // 3 characters
  bool uniqueCaseSuffix = false;  // the stored value is "P"
  std::string dateFmt;          // 1 character
  bool monthFirst = true;       // DateFmt begins with "M"
  std::string excludeZero;      // 1 character
  std::string labelTab1, labelTab2, labelTab3;  // 3 characters each
};

// The working date VEXOS was started with.
struct WorkingDate {
  std::string fileDate;  // 6-character file date YYMMDD (YY = year - 1980)
  std::string display;   // its short-date text
  common::Date value;
};

// The start-up settings of the program run.
struct StartupSettings {
  std::string dataFolder;         // the product's data folder
  std::string programFolder;      // folder of the running program, no trailing '/'
  std::string workstationId;      // exactly two characters
  bool suppressHeaderPrompt = false;
  bool useBillingEmployee = false;
  bool developerTrace = false;    // the Host value VEXO_DeveloperTrace is "Y"
  std::string caseManagerFolder;  // dataFolder + "/cmdata" when it exists, else empty
};

// Everything above, plus the number and date formats fixed at start-up, the
// command line as taken apart, the stacker's request of a stacker call, and
// the user's rights (flags 1-36; the report rights are flags 1-26).
struct Session {
  StartupSettings startup;
  SystemOptions systemOptions;
  WorkingDate workingDate;
  common::FormatSettings format;
  CommandLine commandLine;
  // Set by the start-up's dispatch once a stacker argument passed its checks.
  std::optional<store::StackerRequest> stacker;
  store::UserRightFlags rights;
};

}  // namespace vexo::session
