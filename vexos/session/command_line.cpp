/*
 * Splits VEXOS's first four arguments into a CommandLine and chooses its start form from argument
 * lengths and an "X" in argument 3. It maps family digits to report families in two orders: the
 * "ctrdm" letter order used by menus, family digits and stacker calls, and the fixed order of
 * main-menu executions. FamilyToOpen then uses the parsed line and a FamilyChoice, which says how
 * the opening came about, to pick the family shown.
 */
#include "vexos/session/command_line.h"

#include <algorithm>

namespace vexo::session {
namespace {

using store::ReportFamily;

// Digit 1 is the letter at index 0, so digit 3 gives the third letter; MenuTagOf searches this
// same string, so the tag and the digit agree.
constexpr char kMenuOrder[] = "ctrdm";

std::string argumentAt(const std::vector<std::string>& arguments, std::size_t index) {
  return index < arguments.size() ? arguments[index] : std::string();
}

// Characters `from`-`to` (1-based, inclusive) of `text`, as far as it reaches.
std::string characters(const std::string& text, std::size_t from, std::size_t to) {
  // A start past the end or an inverted range gives an empty text; characters("ABCDEFGH", 7, 20)
  // gives "GH", since 20 is cut to the size 8.
  if (from > text.size() || to < from) return {};
  return text.substr(from - 1, std::min(to, text.size()) - from + 1);
}

bool isFamilyDigit(const std::string& text) {
  return text.size() == 1 && text[0] >= '1' && text[0] <= '5';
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
  // An argument 1 longer than six characters with "X" gives characters 7-20; with no "X" the
  // report name stays empty.
  if (line.argument1.size() != 6 && line.argument3 == "X") line.mainMenuReportName = characters(line.argument1, 7, 20);

  // The tests run in order, so a main-menu execution wins over a family digit, and a family digit
  // wins over an argument 2 longer than six characters; anything else waits at the family menu.
  if (line.argument1.size() > 6 && line.argument3 == "X") {
    line.form = StartForm::MainMenuExecution;
  } else if (isFamilyDigit(line.argument2)) {
    line.form = StartForm::OpenFamily;
  } else if (line.argument2.size() > 6 && line.argument3 != "X") {
    line.form = StartForm::Stacker;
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
  // The tag is the letter's index plus one, so the letter at index 2 gives tag 3.
  return static_cast<int>(std::string(kMenuOrder).find(store::FamilyLetter(family))) + 1;
}

std::optional<ReportFamily> FamilyToOpen(const CommandLine& line, const FamilyChoice& choice) {
  const char first = line.argument2.empty() ? '\0' : line.argument2[0];
  // The checks run in priority order: main-menu execution, then a first call with a family digit,
  // then a chosen menu tag, then a stacker digit, and otherwise cases.
  if (choice.mainMenuExecution) return FamilyOfMainMenuDigit(first);
  if (choice.firstFamilyCall && isFamilyDigit(line.argument2)) return FamilyOfMenuDigit(line.argument2[0]);
  // The tag is turned back into its digit, so tag 2 opens the family of '2'.
  if (choice.menuTag >= 1 && choice.menuTag <= 5) return FamilyOfMenuDigit(static_cast<char>('0' + choice.menuTag));
  if (choice.stackerCall) return FamilyOfMenuDigit(first);
  return ReportFamily::Cases;
}

}  // namespace vexo::session
