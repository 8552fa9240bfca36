/*
 * Reads the product's fixed-length record files through the report manager's file table and
 * builds, for one client and case record pair, the display texts a report shows.
 * DefineFieldLocation records for each report slot where its value lies and marks the files its
 * lookups need. The Open methods open those files into slots and size their buffers.
 * LookupDisplayField then gathers up to four employee codes from the client and case buffers and
 * resolves each slot's text from an employee, table or case address lookup or from the stored
 * value. It range-tests the text and stores it trimmed at the slot's entry and column. A lookup
 * whose file is not open yields blanks, and CloseProductFiles resets everything but the statement
 * file between runs.
 */
#include "vexos/casemanager/product_files.h"

#include <algorithm>
#include <exception>

#include "common/constants.h"
#include "common/file_date.h"
#include "platform/paths/paths.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using store::FitText;
using store::TextAt;
using store::Trim;

// These record lengths are minimum buffer sizes; open uses the larger of these and the length the
// file reports.
constexpr int kClientLength = 393;
constexpr int kCaseLength = 439;
constexpr int kEmployeeLength = 74;
constexpr int kCaseDescriptionLength = 70;
constexpr int kTableLength = 144;
constexpr int kCaseAddressLength = 359;
constexpr int kStatementLength = 2404;

constexpr int kClientNamePosition = 18;  // first name 30, last name 40
constexpr int kEmployeeNamePosition = 12;  // first name 15, last name 20
// The name is 15 + 20 characters, the width of the blanks given for a missing employee name.
constexpr int kEmployeeNameLength = 35;

// These case record offsets hold dates, which storedValue marks for conversion to display form.
bool isCaseDatePosition(int position) {
  return position == 163 || position == 169 || position == 175 || position == 181;
}

// A negative length gives an empty string instead of a failing construction.
std::string blanks(int length) { return std::string(static_cast<std::size_t>(std::max(length, 0)), ' '); }

}  // namespace

ProductFiles::ProductFiles(store::ManagerFileTable& files, std::string dataFolder, common::FormatSettings format)
    : m_files(files), m_dataFolder(std::move(dataFolder)), m_format(std::move(format)) {}

// ---- Opening and closing ---------------------------------------------------------------------

void ProductFiles::open(int slot, const char* fileName, int key, int bufferLength, std::string& buffer,
                        const char* failure) {
  // An open file keeps its key and buffer, so OpenCaseFile with a different key does not change an
  // already open case file.
  if (m_files.BtrIsOpen(slot)) return;
  try {
    m_files.BtrOpenFile(slot, platform::paths::join(m_dataFolder, fileName), 0);
    m_files.BtrSetIndex(slot, key);
    int length = 0;
    m_files.BtrBufferLength(slot, length);
    // Buffers are filled with blanks to the larger length, so TextAt reads blanks from fields a
    // short record does not fill.
    buffer.assign(static_cast<std::size_t>(std::max(length, bufferLength)), ' ');
  } catch (const std::exception& e) {
    // The half-opened slot is closed so a later call opens it from scratch. The failure line and
    // the library's message are joined by a CR.
    if (m_files.BtrIsOpen(slot)) m_files.BtrCloseFile(slot);
    throw platform::ui::SilentAbort(std::string(failure) + "\r" + e.what());
  }
}

void ProductFiles::OpenClientFile() {
  open(kClientSlot, "yclient.qf", 1, kClientLength, m_client, "Unable to open client file.");
}
void ProductFiles::OpenCaseFile(int key) {
  open(kCaseSlot, "ycase.qf", key, kCaseLength, m_case, "Unable to open case file.");
}
void ProductFiles::OpenEmployeeFile() {
  open(kEmployeeSlot, "yempl.qf", 1, kEmployeeLength, m_employee, "Unable to open employee file.");
}
void ProductFiles::OpenTableFile() {
  open(kTableSlot, "yTable.qf", 3, kTableLength, m_table, "Unable to open file YTable.qc.");
}
void ProductFiles::OpenCaseDescFile() {
  open(kCaseDescriptionSlot, "CDesc.qf", 1, kCaseDescriptionLength, m_caseDescription,
       "Unable to open case description file.");
}
void ProductFiles::OpenCaseAddrFile() {
  open(kCaseAddressSlot, "CaseAddr.qf", 1, kCaseAddressLength, m_caseAddress, "Unable to open case address file.");
}

void ProductFiles::OpenStatementCharFile() {
  // The statement file is in slot 30, outside the range CloseProductFiles closes, so it stays open
  // across runs and is reset to key 1 with a blank buffer here.
  if (m_files.BtrIsOpen(kStatementSlot)) {
    m_files.BtrSetIndex(kStatementSlot, 1);
    std::fill(m_statement.begin(), m_statement.end(), ' ');
    return;
  }
  open(kStatementSlot, "tsc.qc", 1, kStatementLength, m_statement, "Unable to open Statement Characteristics file.");
}

void ProductFiles::CloseProductFiles() {
  // Slots 11 through 17 include slot 14, which no Open method here uses; any open slot in the
  // range is closed.
  for (int slot = kClientSlot; slot <= kCaseAddressSlot; ++slot)
    if (m_files.BtrIsOpen(slot)) m_files.BtrCloseFile(slot);
  for (bool& flag : m_needed) flag = false;
  for (FieldLocation& l : m_locations) l = FieldLocation{};
  m_ranges.clear();
  clearDisplayTexts();
  for (std::string* buffer : {&m_client, &m_case, &m_employee, &m_caseDescription, &m_table, &m_caseAddress, &m_statement})
    std::fill(buffer->begin(), buffer->end(), ' ');
  clientPosition = casePosition = 0;
  dateFlag = false;
}

void ProductFiles::clearDisplayTexts() {
  for (auto& entry : m_display)
    for (std::string& text : entry) text.clear();
}

// ---- Locations ------------------------------------------------------------------------------------

void ProductFiles::DefineFieldLocation(int number, int slot, int displayCode, bool clientBased) {
  std::optional<FieldLocation> location = LocationOfField(number, clientBased);
  // Field numbers without a location leave the slot's earlier location and the needed flags
  // unchanged.
  if (!location) return;
  location->DisplayCode = displayCode;
  m_locations[slot] = *location;
  // File number 0 (none) and numbers outside 1-7 mark nothing.
  for (int file : {location->ValueFile, location->LookupFile, location->SecondLookupFile})
    if (file >= 1 && file <= 7) m_needed[file] = true;
}

// ---- One record -------------------------------------------------------------------------------------

bool ProductFiles::LookupDisplayField(bool clientFound, bool caseFound, int count) {
  try {
    // Codes are reset per record so that a previous record's employee codes never apply to this
    // one.
    m_employeeCodes[1] = m_employeeCodes[2] = m_employeeCodes[3] = m_employeeCodes[4] = "";
    if (clientPosition > 0 && clientFound) m_employeeCodes[1] = TextAt(m_client, 370, 4);
    if (casePosition != 0 && caseFound) {
      // Case offsets 92, 96 and 100 fill codes 2, 3 and 4. The code at 140 stands in for the
      // client's code only when the template has no client position.
      for (int i = 0; i < 3; ++i) m_employeeCodes[i + 2] = TextAt(m_case, 92 + 4 * i, 4);
      if (clientPosition <= 0) m_employeeCodes[1] = TextAt(m_case, 140, 4);
    }
    // At most 26 slots are read, the size of the location table.
    for (int slot = 1; slot <= std::min(count, 26); ++slot) {
      if (m_locations[slot].ValueFile == 0) continue;
      // The first slot failing its range ends the pass, and later slots are not looked up.
      if (!lookupOne(slot, clientFound, caseFound)) return true;
    }
    return false;
  } catch (const std::exception& e) {
    const std::string text = "An error was encountered while attempting to look up a display field.\r\rError:  " +
                             std::string(e.what()) + common::kContactWfdLine;
    platform::ui::showError(text);
    // The message has been shown, so ReportedFailure ends the run without a second one.
    throw ReportedFailure(text);
  }
}

// False when the value fails its range.
bool ProductFiles::lookupOne(int slot, bool clientFound, bool caseFound) {
  const FieldLocation& l = m_locations[slot];
  int entry = 1, column = 1;
  SplitReportCode(l.DisplayCode, entry, column);
  bool dateValue = false;
  std::string text;
  // A second lookup takes precedence over the first. An employee second lookup always uses code 1,
  // and a table second lookup is keyed by the client value at the lookup offset.
  if (l.SecondLookupFile == kEmployeeFile) {
    text = employeeText(m_employeeCodes[1], l.SecondLookupOffset, l.SecondLookupLength);
  } else if (l.SecondLookupFile == kTableFile) {
    text = clientFound ? tableText(TableTypeLetter(l.SecondLookupLength), TextAt(m_client, l.LookupOffset, l.LookupLength),
                                   l.SecondLookupOffset)
                       : blanks(kTableResultLength);
  } else if (l.LookupFile == kClientFile && clientFound) {
    text = TextAt(m_client, l.LookupOffset, l.LookupLength);
    if (l.LookupOffset == kClientNamePosition) text = FormatLastFirstName(text, 30, 40);
  } else if (l.LookupFile == kEmployeeFile) {
    int which = 1;
    // The code follows the case value's offset, matching how the codes were filled. A case value
    // at 96 uses code 3, at 100 code 4, and any other case offset code 2. Values outside the case
    // file use code 1.
    if (l.ValueFile == kCaseFile) which = l.ValueOffset == 96 ? 3 : l.ValueOffset == 100 ? 4 : 2;
    text = employeeText(m_employeeCodes[which], l.LookupOffset, l.LookupLength);
  } else if (l.LookupFile == kTableFile) {
    const std::string& record = l.ValueFile == kClientFile ? m_client : l.ValueFile == kCaseFile ? m_case : m_employee;
    // The employee record counts as found whether or not an employee lookup hit.
    const bool found = l.ValueFile == kClientFile ? clientFound : l.ValueFile == kCaseFile ? caseFound : true;
    text = found ? tableText(TableTypeLetter(l.LookupLength), TextAt(record, l.ValueOffset, l.ValueLength), l.LookupOffset)
                 : blanks(kTableResultLength);
  } else if (l.LookupFile == kCaseAddressFile) {
    text = caseFound ? caseAddressText(l.LookupOffset, l.LookupLength) : blanks(l.LookupLength);
  } else {
    text = storedValue(l, clientFound, caseFound, dateValue);
  }
  // The range test sees the raw text before date conversion and trimming, so case dates are
  // compared in stored form.
  if (!ValueInRanges(text, m_ranges.at(entry, column), multipleRanges)) return false;
  // A blank date becomes empty instead of being converted.
  if (dateValue) text = store::IsBlank(text) ? std::string() : common::FileDateToDisplay(Trim(text), true, m_format);
  m_display[entry][column] = Trim(text);
  return true;
}

// The value itself, without a lookup. Case dates are tested in their stored
// form and shown as display dates (blank when not set), unless the caller
// keeps them stored.
std::string ProductFiles::storedValue(const FieldLocation& l, bool clientFound, bool caseFound, bool& dateValue) {
  switch (l.ValueFile) {
    case kClientFile: {
      if (!clientFound) return blanks(l.ValueLength);
      const std::string text = TextAt(m_client, l.ValueOffset, l.ValueLength);
      return l.ValueOffset == kClientNamePosition ? FormatLastFirstName(text, 30, 40) : text;
    }
    case kCaseFile:
      if (!caseFound) return blanks(l.ValueLength);
      // Only the four case date offsets are converted, and only when dateFlag does not keep dates
      // stored.
      dateValue = isCaseDatePosition(l.ValueOffset) && !dateFlag;
      return TextAt(m_case, l.ValueOffset, l.ValueLength);
    case kEmployeeFile: {
      const std::string name = employeeText(m_employeeCodes[1], l.ValueOffset, l.ValueLength);
      return name;
    }
    default:
      // Any other value file gives blanks of the value's length.
      return blanks(l.ValueLength);
  }
}

std::string ProductFiles::employeeText(const std::string& code, int offset, int length) {
  const bool name = offset == kEmployeeNamePosition;
  if (!store::IsBlank(code) && m_files.BtrIsOpen(kEmployeeSlot) &&
      m_files.BtrGetEqual(kEmployeeSlot, FitText(code, 4), m_employee, false)) {
    const std::string text = TextAt(m_employee, offset, length);
    return name ? FormatLastFirstName(text, 15, 20) : text;
  }
  return blanks(name ? kEmployeeNameLength : length);
}

std::string ProductFiles::tableText(char type, const std::string& value, int offset) {
  // The key is the type letter, a space and the value, fitted to six characters: type S with value
  // AB keys "S AB". Hits and misses alike return kTableResultLength characters.
  const std::string key = FitText(std::string(1, type) + " " + value, 6);
  if (m_files.BtrIsOpen(kTableSlot) && m_files.BtrGetEqual(kTableSlot, key, m_table, false))
    return TextAt(m_table, offset, kTableResultLength);
  return blanks(kTableResultLength);
}

std::string ProductFiles::caseAddressText(int offset, int length) {
  if (!m_files.BtrIsOpen(kCaseAddressSlot)) return blanks(length);
  // The case key is 14 characters at offset 5 of the current case record. The S address record is
  // tried first, then X, and blanks are returned when neither exists.
  const std::string caseKey = FitText(TextAt(m_case, 5, 14), 14);
  for (const char* kind : {"S", "X"})
    if (m_files.BtrGetEqual(kCaseAddressSlot, caseKey + kind, m_caseAddress, false))
      return TextAt(m_caseAddress, offset, length);
  return blanks(length);
}

}  // namespace vexo::casemanager
