// E-mail delivery of a finished report: the report file handed to the mail
// methods of the workstation (Thunderbird, the default mail program, the
// product's emailer) in their configured order until one takes it.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "common/constants.h"
#include "kestrun/output/mapi_mail.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/setup/run_state.h"
#include "platform/registry/registry.h"

namespace kestrun::output {

// --- Names and settings ------------------------------------------------------------------

inline constexpr char kEmailSubject[] = "VEXO Report";

// Method codes of EmailMethodOrder.
inline constexpr int kNoEmailMethod = 0;
inline constexpr int kThunderbirdMethod = 1;
inline constexpr int kMapiMethod = 2;
inline constexpr int kEmailerMethod = 3;

// Host values that name the mail programs; an empty or missing value keeps
// the default (Thunderbird and xdg-email from PATH, the emailer
// "vexo-emailer" in the program folder).
inline constexpr char kThunderbirdProgramValue[] = "VEXO_ThunderbirdProgram";
inline constexpr char kMailClientProgramValue[] = "VEXO_MailClientProgram";
using vexo::common::kEmailerProgramValue;
inline constexpr char kDefaultThunderbirdProgram[] = "thunderbird";
using vexo::common::kEmailerProgramName;
// Seconds the run waits for the emailer's answer (default 300); an emailer
// still running then is stopped, and the report counts as not sent.
inline constexpr char kEmailerWaitValue[] = "VEXO_EmailerWait";
inline constexpr std::chrono::seconds kDefaultEmailerWait{300};

// The key whose default value names the workstation's default mail program.
inline constexpr char kMailClientsKey[] = "HKEY_LOCAL_MACHINE\\Software\\Clients\\Mail";
inline constexpr char kThunderbirdClientName[] = "Mozilla Thunderbird";

struct MailPrograms {
  std::string Thunderbird = kDefaultThunderbirdProgram;
  std::string MailClient = kDefaultMailClientProgram;  // stands in for the default mail program's MAPI
  std::string Emailer;                                 // the product's emailer
  // How long the default mail program's hand-over is waited for (TMAPIMail::Wait).
  std::chrono::milliseconds MailClientWait{std::chrono::seconds(30)};
  // How long the emailer's answer is waited for.
  std::chrono::milliseconds EmailerWait{kDefaultEmailerWait};
};

// The programs by the Host values above; the emailer defaults to the
// program folder's "vexo-emailer".
MailPrograms LoadMailPrograms(const setup::SettingReader& readSetting, const setup::ProgramSettings& program);

// ReadDefaultMailClient: the default value of kMailClientsKey, never creating
// the key. False when the key cannot be opened (tried twice) or read.
bool ReadDefaultMailClient(const platform::registry::Registry& registry, std::string& name);

// The run's report text file as the text sink writes it: the output file of
// text, screen and delimited runs; "" for printer and PDF output.
std::string ReportTextFileOf(const setup::RunState& state);

// --- The delivery ------------------------------------------------------------------------

struct EmailResult {
  bool Sent = false;
  int Method = kNoEmailMethod;  // the method that took the report
  // The address the report went to; "" when it named nobody (the mail
  // program or the emailer asks for the recipient).
  std::string Recipient;
  std::vector<int> Tried;       // the methods tried, in order
  // What the user was told when nothing was sent (the run then ends with a
  // failure status); "" after a send, and when the run asked for no e-mail.
  std::string Failure;
};

class EmailDelivery {
 public:
  // `reportTextFile` is the run's text output file ("" when it writes none);
  // `defaultMailClient` reads the default mail program's name (nothing
  // given: none is known); `pump` keeps the window alive while a hand-over
  // is waited for.
  EmailDelivery(const setup::RunState& state, std::string reportTextFile, MailPrograms programs,
                std::function<bool(std::string&)> defaultMailClient = {}, std::function<void()> pump = {});

  // EmailReport: checks the recipient and the report file, then tries the
  // configured methods in order until one answers true. When nothing could
  // be sent the user is told why (an error message through the UI service:
  // standard error in an unattended run) and the result says so. No program
  // starts for a recipient that is not one plain address (or blank, "list",
  // or the bare "@" of a sender address that is not configured).
  EmailResult EmailReport();

  // Each true when the message was handed over; `address` is adjusted as
  // each method does and handed on to the next one. The emailer is waited
  // for: true only when it says the mail server took the message. In an
  // unattended or delayed run nobody is there to send a composed message,
  // so Thunderbird and the default mail program answer false unstarted.
  bool SendByThunderbird(std::string& address);
  bool SendByMapi(std::string& address);
  bool SendByEVexo(std::string& address);

  // The methods in the order they are tried: EmailMethodOrder, without the
  // default mail program when that is Thunderbird and Thunderbird is listed too.
  std::array<int, 3> MethodOrder() const;
  // The file Thunderbird and the default mail program attach: the PDF file
  // of a PDF run, else the report text file.
  std::string Attachment() const;
  // The file the emailer sends: the report text file, else the PDF file.
  std::string EmailerAttachment() const;

 private:
  // The address as it goes on a command line, or false when it is not one
  // plain address (blank and "@" stand for no recipient).
  bool recipientUsable(const std::string& address) const;
  std::string refuseBeforeSending() const;
  // False (with the reason noted) when nobody is at the screen to send
  // what `method` would only compose.
  bool someoneToSend(int method);
  void noteFailure(const std::string& method, const std::string& why);

  const setup::RunState& m_state;
  std::string m_reportTextFile;
  MailPrograms m_programs;
  std::function<bool(std::string&)> m_defaultMailClient;
  std::function<void()> m_pump;
  std::vector<std::string> m_failures;  // one line per method that failed
};

// The delivery as a finisher calls it: programs from the settings, the
// default mail program from the registry.
EmailResult EmailReport(const setup::RunState& state, const std::string& reportTextFile,
                        const setup::SettingReader& readSetting, const std::function<void()>& pump = {});

}  // namespace kestrun::output
