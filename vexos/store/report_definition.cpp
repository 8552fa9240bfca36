/*
 * Converts designer dates to and from day counts since 30 December 1899, tracks which of the 20
 * field date-range letters are taken, and resets parts of a report definition.
 */
#include "vexos/store/report_definition.h"

#include <chrono>
#include <cmath>

namespace vexo::store {
namespace {

constexpr std::chrono::sys_days kDateValueEpoch =
    std::chrono::sys_days{std::chrono::year{1899} / 12 / 30};

// The letter's place in the pool, or -1 for any other character, upper-case letters included.
int poolIndex(char letter) {
  for (int i = 0; i < DateRangeLetterPool::kCount; ++i)
    if (DateRangeLetterPool::kLetters[i] == letter) return i;
  return -1;
}

}  // namespace

DateValue ToDateValue(const common::Date& date) {
  const std::chrono::sys_days day{date.toChrono()};
  return static_cast<DateValue>((day - kDateValueEpoch).count());
}

common::Date FromDateValue(DateValue value) {
  // floor drops the time of day, so 45000.75 and 45000.0 give the same date.
  const auto days = static_cast<long>(std::floor(value));
  return common::Date::fromChrono(
      std::chrono::year_month_day{kDateValueEpoch + std::chrono::days{days}});
}

bool RangePair::blank() const {
  return From.find_first_not_of(' ') == std::string::npos &&
         To.find_first_not_of(' ') == std::string::npos;
}

bool DateRangeLetterPool::isPoolLetter(char letter) { return poolIndex(letter) >= 0; }

std::optional<char> DateRangeLetterPool::letterOf(const std::string& text) {
  // Only a one-character text counts: " " and "ab" give nothing.
  if (text.size() == 1 && isPoolLetter(text[0])) return text[0];
  return std::nullopt;
}

bool DateRangeLetterPool::isUsed(char letter) const {
  const int i = poolIndex(letter);
  // Letters outside the pool read as unused, and markUsed and release ignore them.
  return i >= 0 && m_used.at(static_cast<std::size_t>(i));
}

void DateRangeLetterPool::markUsed(char letter) {
  const int i = poolIndex(letter);
  if (i >= 0) m_used.at(static_cast<std::size_t>(i)) = true;
}

void DateRangeLetterPool::release(char letter) {
  const int i = poolIndex(letter);
  if (i >= 0) m_used.at(static_cast<std::size_t>(i)) = false;
}

std::optional<char> DateRangeLetterPool::firstUnused() const {
  for (int i = 0; i < kCount; ++i)
    if (!m_used.at(static_cast<std::size_t>(i))) return kLetters[i];
  return std::nullopt;
}

void ReportDefinition::ClearCalcFieldSlot(int entry) { CalcFields[entry] = TCalcFld{}; }

void ReportDefinition::ClearTexts() {
  for (TFld& field : ReportFields) {
    field.Code.clear();
    field.Caption.clear();
  }
  for (RangePair& pair : MultipleRanges) pair = RangePair{};
}

// Assigning a new object resets every member at once, the letter pool and the load lists included.
void ReportDefinition::Clear() { *this = ReportDefinition{}; }

int ReportDefinition::usedSlotCount() const {
  int count = 0;
  for (const TFld& field : ReportFields)
    if (field.inUse()) ++count;
  return count;
}

}  // namespace vexo::store
