#include "vexos/session/command_line.h"

#include <algorithm>

#include "common/constants.h"
#include "platform/paths/paths.h"

namespace vexo::session {
namespace {

using store::ReportFamily;

constexpr char kMenuOrder[] = "ctrdm";
constexpr char kStackFileEnding[] = ".X99";

std::string argumentAt(const std::vector<std::string>& arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index] : std::string();
}

// Characters `from`-`to` (1-based, inclusive) of `text`, as far as it reaches.
std::string characters(const std::string& text, std::size_t from, std::size_t to) {
  if (from > text.size() || to < from) return {};
  return text.substr(from - 1, std::min(to, text.size()) - from + 1);
}

bool isFamilyDigit(const std::string& text) {
  return text.size() == 1 && text[0] >= '1' && text[0] <= '5';
}

std::string blanksForA0(std::string text) {
  std::replace(text.begin(), text.end(), '\xA0', ' ');
  return text;
}

// Takes the stack argument apart; false when it is not well formed.
bool parseStacker(const std::string& argument, StackerRequest& request) {
  if (argument.size() < 2) return false;
  if (std::string("12345").find(argument[0]) == std::string::npos) return false;
  if (std::string("AMX").find(argument[1]) == std::string::npos) return false;
  const std::string rest = argument.substr(2);
  const std::size_t at = rest.find(kStackFileEnding);
  // Without the stack file's ending there is no telling where its path
  // stops; an entry number shorter than two characters names no entry.
  if (at == std::string::npos || at == 0) return false;
  const std::size_t pathEnd = at + 4;
  if (rest.size() < pathEnd + 2) return false;
  request.familyDigit = argument[0];
  request.action = argument[1];
  request.stackPath = platform::paths::fromWindows(rest.substr(0, pathEnd));
  const std::size_t slash = request.stackPath.rfind('/');
  request.stackFolder = slash == std::string::npos ? std::string() : request.stackPath.substr(0, slash + 1);
  request.stackFileName = slash == std::string::npos ? request.stackPath : request.stackPath.substr(slash + 1);
  request.entry = rest.substr(pathEnd, 2);
  request.reportName = blanksForA0(rest.substr(pathEnd + 2));
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  line.argument1 = argumentAt(arguments, 0);
  line.argument2 = argumentAt(arguments, 1);
  line.argument3 = argumentAt(arguments, 2);
  line.argument4 = argumentAt(arguments, 3);
  if (line.argument1.empty()) return line;

  // A first argument of exactly six characters is the working date alone and
  // never names a report.
  line.workingDate = characters(line.argument1, 1, 6);
  if (line.argument1.size() != 6) {
    if (line.argument3 == "X") line.mainMenuReportName = characters(line.argument1, 7, 20);
    else line.stackReportName = characters(line.argument1, 7, 20);
  }

  if (line.argument1.size() > 6 && line.argument3 == "X") {
    line.form = StartForm::MainMenuExecution;
  } else if (isFamilyDigit(line.argument2)) {
    line.form = StartForm::OpenFamily;
  } else if (line.argument2.size() > 6 && line.argument3 != "X") {
    if (!parseStacker(line.argument2, line.stacker)) {
      line.stacker = {};
      line.form = StartForm::BadStacker;
    } else {
      line.stackReportName = line.stacker.reportName;
      line.form = line.stacker.familyDigit == '5' ? StartForm::CaseManagerStacker : StartForm::Stacker;
    }
  } else {
    line.form = StartForm::FamilyMenu;
  }
  return line;
}

std::optional<ReportFamily> FamilyOfMenuDigit(char digit) {
  if (digit < '1' || digit > '5') return std::nullopt;
  return store::FamilyFromLetter(kMenuOrder[digit - '1']);
}

std::optional<ReportFamily> FamilyOfMainMenuDigit(char digit) {
  switch (digit) {
    case '1': return ReportFamily::Cases;
    case '2': return ReportFamily::DocketCalendar;
    case '3': return ReportFamily::Transactions;
    case '4': return ReportFamily::RevenueAllocation;
    default: return std::nullopt;
  }
}

int MenuTagOf(ReportFamily family) {
  return static_cast<int>(std::string(kMenuOrder).find(store::FamilyLetter(family))) + 1;
}

std::optional<ReportFamily> FamilyToOpen(const CommandLine& line, const FamilyChoice& choice) {
  if (choice.mainMenuExecution) return FamilyOfMainMenuDigit(line.argument2.empty() ? '\0' : line.argument2[0]);
  if (choice.firstFamilyCall && isFamilyDigit(line.argument2)) return FamilyOfMenuDigit(line.argument2[0]);
  if (choice.menuTag >= 1 && choice.menuTag <= 5) return FamilyOfMenuDigit(static_cast<char>('0' + choice.menuTag));
  if (choice.stackerCall) return FamilyOfMenuDigit(line.stacker.familyDigit);
  return ReportFamily::Cases;
}

std::string BadStackerMessage(const std::string& argument2) {
  return "Unable to Add/Modify a stacked VEXO report at this time.\rPassed value is: " + argument2 +
         common::kContactWfdLine;
}

}  // namespace vexo::session
