/*
 * Reads a case manager template's description files into the field catalogue, and writes records
 * in the same layout. LoadCaseManagerDescription hands off to DescriptionReader, which opens the
 * main file through DescriptionFile in slot 200. Each record becomes key paths, a link hint, a
 * secondary file name or a catalogue entry, and then every named secondary file is read in slot
 * 201 onto a page of its own. The reader's CaseManagerDescription collects the results and is
 * returned once all files are read or given up. Errors are shown through the UI and end only the
 * file being read, except a failed secondary open, which skips all later ones.
 */
#include "vexos/designer/case_manager_description.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "common/constants.h"
#include "common/delphi_format.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

namespace col = description_columns;
using store::TextAt;
using store::Trim;

// Appended to every open-failure message, for the main file and for secondary files alike.
constexpr const char* kUnavailable = " The Case Manager VEXO functions will not be available until this is corrected.";

// A record that cannot be read as the format says: ends the reading of its
// file, as a read failure does, with a message that names the place.
struct DamagedRecord : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Only column 5 is tested, so a record with "K" there is a control record whatever column 6 holds.
bool isControlRecord(const std::string& record) { return TextAt(record, col::kControlMark, 1) == "K"; }

// Position of the k-th field of a file: seven a column, 16 pixels apart,
// columns 140 pixels apart from left 8.
int fieldLeft(int k) { return ((k + 6) / 7) * 140 - 132; }
// With fieldLeft: k = 1 gives left 8, top 2; k = 7 gives left 8, top 98; k = 8 starts the next
// column at left 148, top 2.
int fieldTop(int k) { return ((k - 1) % 7) * 16 + 2; }

// Right-aligns in four characters, the width secondaryLinkEntry reads back; values above 9999 take
// more.
std::string number4(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%4d", value);
  return text;
}

// Reads one description file record by record into `onRecord` (1-based
// record numbers). The file is opened in `slot` and always closed again.
class DescriptionFile {
 public:
  DescriptionFile(store::ManagerFileTable& files, int slot, std::string path)
      : m_files(files), m_slot(slot), m_path(std::move(path)) {}
  // Closes only an open slot and swallows any exception, so unwinding out of open() or read()
  // cannot throw a second time.
  ~DescriptionFile() {
    try {
      if (m_files.BtrIsOpen(m_slot)) m_files.BtrCloseFile(m_slot);
    } catch (...) {
    }
  }

  // Raises the layer's SilentAbort when the file cannot be opened.
  void open() {
    // The lock retry question is set on the table before the open that may need it.
    m_files.LockRetryPrompt = common::kFileLockQuestion;
    m_files.BtrOpenFile(m_slot, m_path, 0);
    int length = 0;
    m_files.BtrBufferLength(m_slot, length);
    // Records shorter than 512 bytes are refused at once; the slot is already open and is closed
    // by the destructor.
    if (length < col::kRecordLength)
      throw DamagedRecord("The description file " + m_path + " is damaged: its records are " + std::to_string(length) +
                          " bytes long instead of " + std::to_string(col::kRecordLength) + ".");
    // The buffer takes the file's own record length, which may be longer than 512.
    m_buffer.assign(static_cast<std::size_t>(length), ' ');
  }

  // Calls `onRecord` for each record in key order until it answers false.
  template <typename OnRecord>
  void read(OnRecord onRecord) {
    bool eof = false;
    int number = 0;
    // Index 0 gives key order; the record number counts control records too.
    m_files.BtrSetIndex(m_slot, 0);
    for (m_files.BtrGetFirst(m_slot, m_buffer, eof, false); !eof; m_files.BtrGetNext(m_slot, m_buffer, eof, false)) {
      if (!onRecord(m_buffer, ++number)) return;
    }
  }

  const std::string& path() const { return m_path; }

 private:
  store::ManagerFileTable& m_files;
  int m_slot;
  std::string m_path;
  std::string m_buffer;
};

// The field number and width of a field record: both must be numbers above 0.
void checkFieldRecord(const std::string& record, int number, const std::string& path) {
  const auto fieldNumber = store::NumberOfPiece(TextAt(record, col::kFieldNumber, 4));
  const auto width = store::NumberOfPiece(TextAt(record, col::kWidth, 3));
  std::string fault;
  // The field number is checked before the width, so a record bad in both names only its field
  // number.
  if (!fieldNumber || *fieldNumber <= 0)
    fault = "its field number \"" + TextAt(record, col::kFieldNumber, 4) + "\" is not a number above 0";
  else if (!width || *width <= 0)
    fault = "its field width \"" + TextAt(record, col::kWidth, 3) + "\" is not a number above 0";
  if (!fault.empty())
    throw DamagedRecord("The description file " + path + " is damaged: in record " + std::to_string(number) +
                        " (field \"" + Trim(TextAt(record, col::kFieldName, 26)) + "\") " + fault + ".");
}

class DescriptionReader {
 public:
  DescriptionReader(store::ManagerFileTable& files, std::string folder, std::string templateId,
                    FieldCatalogue& catalogue)
      : m_files(files), m_folder(std::move(folder)), m_catalogue(catalogue) {
    m_result.templateId = std::move(templateId);
  }

  CaseManagerDescription run() {
    // The product's tabs open only once the report holds their linking field.
    for (CataloguePage page : {CataloguePage::Client, CataloguePage::Case, CataloguePage::CaseDescription})
      m_catalogue.page(page).enabled = false;
    // Secondary files are those named by the main file's M records; when the main file cannot be
    // opened, none are read.
    readMainFile();
    // Stops at the first secondary file that cannot be opened; a read error inside one file does
    // not stop the next.
    for (int k = 1; k <= static_cast<int>(m_result.secondaryFiles.size()); ++k)
      if (!readSecondaryFile(k)) break;
    // The case manager page is made active even when reading failed.
    m_catalogue.setActivePage(CataloguePage::CaseManager);
    return std::move(m_result);
  }

 private:
  // ---- The main file ---------------------------------------------------------------------------
  void readMainFile() {
    const std::string path = platform::paths::join(m_folder, "MNGR" + m_result.templateId + ".DSC");
    DescriptionFile file(m_files, kDescriptionSlot, path);
    // Section 0 is begun before the open, so the main page exists even when the open fails and
    // mainFileRead stays false.
    m_catalogue.beginSection(0);
    try {
      file.open();
    } catch (const std::exception& e) {
      platform::ui::showError("Error:  " + std::string(e.what()) + "\r\r" +
                              "Unable to open Case Manager description file." + kUnavailable + common::kContactWfdLine);
      return;
    }
    m_result.mainFileRead = true;
    try {
      // A DamagedRecord or any other exception ends the reading here; entries already added stay
      // in the catalogue.
      file.read([&](const std::string& record, int number) { return mainRecord(record, number, path); });
    } catch (const std::exception& e) {
      platform::ui::showError(
          "The following error occurred while reading the description file for \rthe template whose VEXO report "
          "you are attempting to modify or print:\r\rError:  " +
          std::string(e.what()));
    }
  }

  bool mainRecord(const std::string& record, int number, const std::string& path) {
    // Control records do not advance m_running, so field places count field records only.
    if (isControlRecord(record)) {
      controlRecord(record);
      return true;
    }
    checkFieldRecord(record, number, path);
    const auto index = addField(0, ++m_running, m_result.templateId, record, false);
    // No index means the catalogue is full, and false ends the reading of the main file.
    if (!index) return false;
    const std::string caption26 = m_catalogue.caption(*index).substr(0, 26);
    const std::string code = m_catalogue.code(*index);
    const char marker = TextAt(record, col::kMarker, 1)[0];
    if (marker == 'M') {
      // A secondary file past the 50th is reported and left out, but the reading goes on.
      if (static_cast<int>(m_result.secondaryFiles.size()) >= kMaxSecondaryFiles) {
        platform::ui::showError("The description file " + path + " names more than " +
                                std::to_string(kMaxSecondaryFiles) + " secondary description files; the file " +
                                Trim(TextAt(record, col::kSecondaryName, 11)) + " is left out.");
        return true;
      }
      m_result.secondaryFiles.push_back(Trim(TextAt(record, col::kSecondaryName, 11)));
      // Link text layout: the id padded to 3, the caption's first 26 characters from column 4, and
      // the catalogue index from column 30, which is where secondaryLinkEntry and
      // readSecondaryFile read them.
      m_result.secondaryLinks.push_back(common::padLeft(Trim(TextAt(record, col::kSecondaryId, 3)), 3) +
                                        caption26 + number4(*index));
    } else if (marker == 'l' || marker == 'L') {
      const std::string linkText = caption26 + common::padLeft(code, 4);
      // checkFieldRecord has already made the field number a number above 0, so the fallback 0 is
      // not reached.
      const int fieldNumber = store::NumberOfPiece(TextAt(record, col::kFieldNumber, 4)).value_or(0);
      const std::string target = TextAt(record, col::kLinkTarget, 1);
      // Only targets A and B are kept; a later link record for the same target replaces the
      // earlier one.
      if (target == "A") {
        m_result.clientLinkField = fieldNumber;
        m_catalogue.page(CataloguePage::Client).hint = linkText;
      } else if (target == "B") {
        m_result.caseLinkField = fieldNumber;
        m_catalogue.page(CataloguePage::Case).hint = linkText;
        m_catalogue.page(CataloguePage::CaseDescription).hint = linkText;
      }
    }
    return true;
  }

  void controlRecord(const std::string& record) {
    const std::string digit = TextAt(record, col::kControlDigit, 1);
    // A digit outside 1-5 leaves the record unused.
    if (digit[0] < '1' || digit[0] > '5') return;
    const int path = digit[0] - '0';
    for (int segment = 1; segment <= 3; ++segment)
      m_result.keyPaths[segment][path] = ToIntOrMinus1(TextAt(record, col::kKeyPathNumbers + 2 * (segment - 1), 2));
    if (path == 1) {
      const std::string caption = Trim(TextAt(record, col::kTemplateCaption, 30));
      // A blank caption keeps the page's existing caption.
      if (!caption.empty()) m_catalogue.page(CataloguePage::CaseManager).caption = caption;
    }
  }

  // ---- Secondary files ----------------------------------------------------------------------------
  // False when the remaining secondary files are to be skipped.
  bool readSecondaryFile(int k) {
    const std::string& link = m_result.secondaryLinks[static_cast<std::size_t>(k - 1)];
    // substr(3, 26) is the M field's caption within the link text, and it names the new page.
    m_catalogue.addSecondaryPage(k, Trim(link.substr(3, 26)));
    m_catalogue.beginSection(k);
    const std::string& name = m_result.secondaryFiles[static_cast<std::size_t>(k - 1)];
    const platform::paths::Checked checked = platform::paths::insideFolder(m_folder, name);
    std::string failure;
    // The name must resolve inside the case manager folder and contain no path separator; when
    // insideFolder rejects it, its own error is shown.
    if (!checked.ok() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
      failure = checked.ok() ? "The secondary file name " + name + " is not a plain file name." : checked.error;
    // The file object is made even on failure so its destructor runs, but it is opened only when
    // nothing has failed yet.
    DescriptionFile file(m_files, kSecondaryDescriptionSlot, checked.ok() ? checked.path : name);
    if (failure.empty()) {
      try {
        file.open();
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    if (!failure.empty()) {
      platform::ui::showError("Error:  " + failure + "\r\r" + "Unable to open secondary Case Manager description file." +
                              kUnavailable + common::kContactWfdLine);
      // False makes run skip every later secondary file.
      return false;
    }
    const std::string fileId = Trim(link.substr(0, 3));
    // Characters 5-7 of the name, as secondaryCode gives; a name of four characters or fewer gives
    // FitText of an empty text.
    const std::string fileCode = store::FitText(name.size() > 4 ? name.substr(4, 3) : "", 3);
    // Numbers this file's field records from 1, so each secondary page lays its fields out from
    // the first place.
    int within = 0;
    try {
      file.read([&](const std::string& record, int number) {
        PageInfo& page = m_catalogue.page(CataloguePage::SecondaryCaseManager, k);
        // A K1 record sets the page caption and ends the reading of this file; records after it
        // are not read.
        if (TextAt(record, col::kControlMark, 2) == "K1") {
          const std::string caption = Trim(TextAt(record, col::kTemplateCaption, 30));
          if (!caption.empty()) page.caption = caption;
          return false;
        }
        if (isControlRecord(record)) return true;  // key paths of the secondary file: not a field
        // The record whose field code equals the file id is the linking field: it sets the page
        // hint from the link caption and the linking entry's code (four blanks when that entry is
        // unknown) and is not added as a field.
        if (Trim(TextAt(record, col::kFieldCode, 2)) == fileId) {
          const int entry = m_result.secondaryLinkEntry(k);
          page.hint = link.substr(3, 26) + (entry >= 0 ? common::padLeft(m_catalogue.code(entry), 4) : "    ");
          return true;
        }
        checkFieldRecord(record, number, file.path());
        // A full catalogue ends this file only; later secondary files are still tried and stop the
        // same way without a second message.
        return addField(k, ++within, fileCode, record, true).has_value();
      });
    } catch (const std::exception& e) {
      platform::ui::showError("The following error occurred while reading the secondary description file " + name +
                              ":\r\rError:  " + std::string(e.what()));
    }
    // Read errors still return true, so the next secondary file is read.
    return true;
  }

  // ---- Catalogue entries ---------------------------------------------------------------------------
  // AddCatalogueCode and AddCatalogueField: the entry's caption and layout
  // text from the field record, at the k-th place of its page.
  std::optional<int> addField(int section, int k, const std::string& fileId, const std::string& record,
                              bool secondary) {
    const std::string fieldCode = TextAt(record, col::kFieldCode, 2);
    // The name's 26 characters come first, so callers taking the caption's first 26 characters get
    // the field name; the file id, field code, padded field number and "R" or a blank follow.
    std::string caption = TextAt(record, col::kFieldName, 26) + store::FitText(fileId, 3) + fieldCode +
                          common::padLeft(Trim(TextAt(record, col::kFieldNumber, 4)), 4) +
                          (TextAt(record, col::kRFlag, 1) == "Y" ? "R" : " ");
    char kind = TextAt(record, col::kKind, 1)[0];
    // A kind-C field without "Y" in column 85 is entered with a blank kind.
    if (kind == 'C' && TextAt(record, col::kKeepsCode, 1) != "Y") kind = ' ';
    const LabelPlace place{fieldLeft(k), fieldTop(k)};
    // For example, the ninth field of a page is placed at left 148, top 18.
    std::string layout = LayoutNumber(place.left) + LayoutNumber(place.top) + TextAt(record, col::kWidth, 3) + kind;
    // Secondary entries also carry their field code in the layout text.
    if (secondary) layout += fieldCode;
    const auto index = m_catalogue.appendCaseManagerField(section, caption, layout, place);
    // The full-catalogue message is shown once per reader, however many fields are dropped.
    if (!index && !m_fullReported) {
      m_fullReported = true;
      platform::ui::showError("The description files of template " + m_result.templateId + " describe more than " +
                              std::to_string(FieldCatalogue::kLastPossible) +
                              " fields in all; the fields after that are left out.");
    }
    return index;
  }

  store::ManagerFileTable& m_files;
  std::string m_folder;
  FieldCatalogue& m_catalogue;
  CaseManagerDescription m_result;
  // Counts main-file fields only and gives their places on the main page.
  int m_running = 0;
  bool m_fullReported = false;
};

}  // namespace

CaseManagerDescription::CaseManagerDescription() {
  // Every key path starts as -1, so a path that no control record names stays absent.
  for (auto& segment : keyPaths)
    for (int& number : segment) number = -1;
}

std::string CaseManagerDescription::secondaryCode(int k) const {
  if (k < 1 || k > static_cast<int>(secondaryFiles.size())) return {};
  const std::string& name = secondaryFiles[static_cast<std::size_t>(k - 1)];
  return store::FitText(name.size() > 4 ? name.substr(4, 3) : "", 3);
}

int CaseManagerDescription::secondaryLinkEntry(int k) const {
  if (k < 1 || k > static_cast<int>(secondaryLinks.size())) return -1;
  const std::string& link = secondaryLinks[static_cast<std::size_t>(k - 1)];
  // Columns 30-33 of the link hold the catalogue index written by number4; the result is -1 when
  // they are not a number or k is out of range.
  return store::NumberOfPiece(TextAt(link, 30, 4)).value_or(-1);
}

int ToIntOrMinus1(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty()) return -1;
  int value = 0;
  std::size_t at = 0;
  const bool negative = trimmed[0] == '-';
  if (negative || trimmed[0] == '+') at = 1;
  // A sign with no digits is not a number.
  if (at == trimmed.size()) return -1;
  for (; at < trimmed.size(); ++at) {
    // The check before multiplying keeps the value within int: nine digits are accepted and a
    // tenth gives -1, as does any non-digit such as an inner blank; a text "-1" cannot be told
    // from a failure.
    if (!std::isdigit(static_cast<unsigned char>(trimmed[at])) || value > 99999999) return -1;
    value = value * 10 + (trimmed[at] - '0');
  }
  return negative ? -value : value;
}

CaseManagerDescription LoadCaseManagerDescription(store::ManagerFileTable& files, const std::string& caseManagerFolder,
                                                  const std::string& templateId, FieldCatalogue& catalogue) {
  // Each call builds a fresh reader, so m_running and the full-catalogue message start over.
  return DescriptionReader(files, caseManagerFolder, templateId, catalogue).run();
}

std::function<void(FieldCatalogue&, const std::string&)> CaseManagerDescriptionLoader(std::string caseManagerFolder,
                                                                                     CaseManagerDescription* kept) {
  // The folder is moved into the closure; each call uses a new record-file table and overwrites
  // *kept, or drops the result when kept is null.
  return [folder = std::move(caseManagerFolder), kept](FieldCatalogue& catalogue, const std::string& templateId) {
    store::ManagerFileTable files;
    CaseManagerDescription description = LoadCaseManagerDescription(files, folder, templateId, catalogue);
    if (kept) *kept = std::move(description);
  };
}

// ---- Records ---------------------------------------------------------------------------------------

namespace {

void put(std::string& record, int column, const std::string& text, std::size_t width) {
  // Column is 1-based, and exactly width characters there are replaced by the text fitted with
  // FitText.
  record.replace(static_cast<std::size_t>(column - 1), width, store::FitText(text, width));
}

}  // namespace

std::string DescriptionControlRecord(int path, const std::vector<int>& numbers, const std::string& caption) {
  std::string record(col::kRecordLength, ' ');
  // The first four bytes, the record-number columns, are zero bytes rather than blanks.
  record.replace(0, 4, 4, '\0');
  // path % 10 keeps the mark to one digit; path 3, for example, gives "K3".
  put(record, col::kControlMark, "K" + std::to_string(path % 10), 2);
  for (std::size_t i = 0; i < 3; ++i) {
    // Missing or negative numbers are left blank, which ToIntOrMinus1 reads back as -1.
    const int number = i < numbers.size() ? numbers[i] : -1;
    put(record, col::kKeyPathNumbers + 2 * static_cast<int>(i), number < 0 ? "" : common::padLeft(std::to_string(number), 2),
        2);
  }
  put(record, col::kTemplateCaption, caption, 30);
  return record;
}

std::string DescriptionFieldRecord(const DescriptionField& field) {
  std::string record(col::kRecordLength, ' ');
  record.replace(0, 4, 4, '\0');
  put(record, col::kFieldName, field.name, 26);
  put(record, col::kKind, std::string(1, field.kind), 1);
  put(record, col::kFieldNumber, common::padLeft(std::to_string(field.number), 4), 4);
  // A false flag writes no "Y", and the reader tests these columns only for "Y".
  put(record, col::kKeepsCode, field.keepsCode ? "Y" : "", 1);
  put(record, col::kRFlag, field.rFlag ? "Y" : "", 1);
  put(record, col::kMarker, std::string(1, field.marker), 1);
  put(record, col::kSecondaryName, field.secondaryName, 11);
  put(record, col::kLinkTarget, std::string(1, field.linkTarget), 1);
  put(record, col::kSecondaryId, field.secondaryId, 3);
  put(record, col::kWidth, common::padLeft(std::to_string(field.width), 3), 3);
  put(record, col::kFieldCode, common::padLeft(field.code, 2), 2);
  return record;
}

}  // namespace vexo::designer
