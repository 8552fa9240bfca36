/*
 * Turns a transactions export made of several sections into one table, replacing the chosen file.
 * ProcessAppendedReport copies the file to its backup name, reads it whole and creates a work file
 * of a unique name in the same folder. buildTable then walks the lines: the first line fixes the
 * delimiter and the first column, each later header line only switches the current section, and
 * each data line gets its section as a leading field, with amounts negated in payment and transfer
 * sections. The work file gets the chosen file's permission bits, is synced and renamed over the
 * chosen file; nothing before that rename writes the chosen file.
 */
#include "vexos/manager/appended_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "common/constants.h"
#include "common/text_lines.h"
#include "platform/paths/files.h"
#include "platform/paths/paths.h"
#include "platform/ui/ui.h"

namespace vexo::manager {

namespace {

using common::kContactWfdLine;

// The three field separators a header can use; the quoted form is recognised by the three
// characters quote, comma, quote.
enum class Delimiter { Tab, QuotedComma, Pipe };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The next search starts after the inserted text, so text that `to` brings in is never matched
  // again: replacing "Totals" by "Total" in "Totals Totals" gives "Total Total".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The work file: a new file of a unique name beside the chosen one.
struct WorkFile {
  // Set even when creation fails, so the error message can name the file that was tried.
  std::string path;
  int fd = -1;
  // Only closes. Removing the file is left to discard, so after a failed rename the work file
  // stays on disk under its unique name.
  ~WorkFile() {
    if (fd >= 0) ::close(fd);
  }
  // Clears both fd and path, so a second call, or the destructor after it, does nothing more.
  void discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
  }
};

// mkostemps replaces the six X's while keeping the 4-character ".Out" suffix, and creates and
// opens the file exclusively; O_CLOEXEC keeps the descriptor out of started child processes. An
// empty folder means the current directory.
bool createWorkFile(const std::string& folder, WorkFile& work) {
  std::string name = platform::paths::join(folder.empty() ? "." : folder, "BPAR-XXXXXX.Out");
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  work.path = name;
  if (fd < 0) return false;
  work.fd = fd;
  return true;
}

// The table, or "" after the message of what is wrong with the file.
std::string buildTable(const std::vector<std::string>& lines) {
  // A file with no lines gets the format message; returning "" tells the caller a message was
  // already shown.
  if (lines.empty()) {
    platform::ui::showError("The output file you have selected is not in the required format.");
    return {};
  }
  // TransactionSectionType shows its own error when the first line names no section, so here the
  // function only returns.
  std::string section = TransactionSectionType(lines[0]);
  if (section.empty()) return {};

  // The section word is removed only where a blank precedes it. For example, "Billing Date|Billing
  // Amount|Taxs" in a Billing section becomes "Billing Date|Amount|Tax".
  std::string header = lines[0];
  replaceAll(header, " " + section, "");
  replaceAll(header, "Taxs", "Tax");
  replaceAll(header, "Totals", "Total");

  Delimiter delimiter;
  std::string firstColumn;  // the header up to the start of its second field
  std::string dateMarker = "#@$%";
  std::string after;        // what follows "Date" in a date column's heading
  // The first kind found wins, tested in the order tab, quoted comma, pipe. firstColumn runs up to
  // and including the first delimiter: "Date|Amount" gives "Date|".
  if (header.find('\t') != std::string::npos) {
    delimiter = Delimiter::Tab;
    firstColumn = header.substr(0, header.find('\t') + 1);
    after = "\t";
  } else if (header.find("\",\"") != std::string::npos) {
    delimiter = Delimiter::QuotedComma;
    firstColumn = header.substr(0, header.find("\",\"") + 3);
    after = "\",\"";
  } else if (header.find('|') != std::string::npos) {
    delimiter = Delimiter::Pipe;
    firstColumn = header.substr(0, header.find('|') + 1);
    after = "|";
  } else {
    platform::ui::showError(std::string("Quillcastor was unable to identify the delimiter used in the output file.") +
                            kContactWfdLine);
    return {};
  }
  // For example, a first column of "Payment Date|" gives the marker "Date|". Without "Date" in the
  // first column, the marker keeps its initial text.
  if (firstColumn.find("Date") != std::string::npos) dateMarker = "Date" + after;

  // Writes the type field in the file's own form; the quoted form wraps the type in quotes and
  // adds a bare comma.
  auto prefixed = [&](const std::string& type) {
    switch (delimiter) {
      case Delimiter::Tab: return type + "\t";
      case Delimiter::QuotedComma: return "\"" + type + "\",";
      case Delimiter::Pipe: return type + "|";
    }
    return type;
  };

  // The header row gets the "Transaction Type" column. Every row ends in CR LF.
  std::string table = prefixed("Transaction Type") + header + "\r\n";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The header of the next section: the same first column, or its date
    // column's heading right after the section word ("Payment Date|").
    const std::size_t date = line.find(dateMarker);
    // The marker at offsets 8 to 11 is where it stands after a section word and a blank: "Payment
    // Date|" has "Date|" at 8 and "Adjustment Date|" at 11. Such header lines are not copied; they
    // only set the section of the rows after them.
    if (line.rfind(firstColumn, 0) == 0 || (date != std::string::npos && date >= 8 && date <= 11)) {
      section = TransactionSectionType(line);
      if (section.empty()) return {};
      continue;
    }
    // Blank lines stay as blank rows with no type field.
    if (line.empty()) {
      table += "\r\n";
      continue;
    }
    // Only Payment and Transfer sections have their amounts negated. The section is never empty
    // here, because an empty result returned above.
    const bool negated = section[0] == 'P' || section[0] == 'T';
    table += prefixed(section) + (negated ? NegateAmountFields(line, delimiter == Delimiter::QuotedComma) : line) +
             "\r\n";
  }
  return table;
}

}  // namespace

// The words are tested in table order, so a line holding both "Billings" and "Payments" counts as
// Billing. "Transfer" also matches "Transfers".
std::string TransactionSectionType(const std::string& line) {
  static const std::pair<const char*, const char*> kSections[] = {
      {"Billings", "Billing"}, {"Payments", "Payment"}, {"Adjustments", "Adjustment"}, {"Transfer", "Transfer"}};
  for (const auto& [word, section] : kSections)
    if (line.find(word) != std::string::npos) return section;
  // The error is shown here, so callers only return on "".
  platform::ui::showError("The output file you have selected is not in the required format.");
  return {};
}

std::string NegateAmountFields(const std::string& line, bool quoted) {
  // The end of the line counts as a delimiter, so an amount in the last field is still found.
  auto isDelimiter = [&](std::size_t at) {
    if (at == line.size()) return true;
    return quoted ? line[at] == '"' : line[at] == '|' || line[at] == '\t';
  };
  std::string out;
  std::size_t copied = 0;  // line[0, copied) is in `out`
  // Each "." is a candidate. It is skipped unless a digit precedes it and exactly two digits
  // follow it, then a delimiter or the end of the line.
  for (std::size_t dot = line.find('.'); dot != std::string::npos; dot = line.find('.', dot + 1)) {
    if (dot == 0 || !isDigit(line[dot - 1]) || dot + 2 >= line.size() || !isDigit(line[dot + 1]) ||
        !isDigit(line[dot + 2]) || !isDelimiter(dot + 3))
      continue;
    // The whole number before the point: digits, with "," only between digits.
    std::size_t start = dot;
    // Walks back over digits, and over commas that have a digit on each side. It never goes before
    // `copied`, so it cannot reach into an amount already handled: in "|1,234.50|" start stops on
    // the "1".
    while (start > copied && (isDigit(line[start - 1]) ||
                              (line[start - 1] == ',' && start - 1 > copied && isDigit(line[start - 2]) &&
                               isDigit(line[start])))) {
      --start;
    }
    bool zero = line[dot + 1] == '0' && line[dot + 2] == '0';
    // All digits zero, commas aside: "0.00" and "0,000.00" count as zero and never get a minus.
    for (std::size_t i = start; i < dot && zero; ++i) zero = line[i] == '0' || line[i] == ',';
    const bool negative = start > copied && line[start - 1] == '-';
    // A negative amount is copied without its minus. So "|-12.50|" becomes "|12.50|", "|12.50|"
    // becomes "|-12.50|" and "|-0.00|" becomes "|0.00|".
    out.append(line, copied, (negative ? start - 1 : start) - copied);
    if (!negative && !zero) out += '-';
    out.append(line, start, dot + 3 - start);
    copied = dot + 3;
  }
  out.append(line, copied, std::string::npos);
  return out;
}

// The last extension becomes "bak": "/x/report.out" gives "/x/report.bak", and "/x/report" gives
// "/x/report.bak".
std::string AppendedReportBackupName(const std::string& path) {
  const std::string name = platform::paths::fileName(path);
  // The folder part keeps its trailing separator, so the backup name can be appended to it
  // directly.
  const std::string folderPart = path.substr(0, path.size() - name.size());
  const std::size_t dot = name.rfind('.');
  const std::string backup = dot == std::string::npos ? name + ".bak" : name.substr(0, dot + 1) + "bak";
  // The test ignores case, so "REPORT.BAK" gets the backup "REPORT.BAK.bak" and is never copied
  // onto itself.
  if (platform::paths::equalsIgnoreCase(backup, name)) return path + ".bak";
  return folderPart + backup;
}

bool ProcessAppendedReport(const std::string& path) {
  if (path.empty()) return false;
  const std::string backup = AppendedReportBackupName(path);
  std::error_code ec;
  // The backup must succeed before anything is read; overwrite_existing replaces an older backup
  // of the same name.
  if (!std::filesystem::is_regular_file(path, ec) ||
      !std::filesystem::copy_file(path, backup, std::filesystem::copy_options::overwrite_existing, ec) || ec) {
    platform::ui::showError("Quillcastor was unable to make a backup of " + path +
                            " and cannot complete your operation at this time." + kContactWfdLine);
    return false;
  }

  platform::paths::FileRead read = platform::paths::readWholeFile(path);
  if (!read.ok()) {
    platform::ui::showError("Unable to read the file " + path + "." + kContactWfdLine);
    return false;
  }
  WorkFile work;
  if (!createWorkFile(platform::paths::parentFolder(path), work)) {
    platform::ui::showError("Unable to write to output file " + work.path + "." + kContactWfdLine);
    return false;
  }
  const std::string table = buildTable(common::SplitLines(read.bytes));
  if (table.empty()) {
    work.discard();
    return false;
  }
  struct stat st;
  // mkostemps creates the file readable by its owner only. If stat fails, the work file keeps that
  // mode.
  if (::stat(path.c_str(), &st) == 0) ::fchmod(work.fd, st.st_mode & 07777);  // keep who may read it
  // fsync puts the table on disk before the rename makes it the chosen file.
  if (platform::paths::writeAll(work.fd, table) != 0 || ::fsync(work.fd) != 0) {
    platform::ui::showError("Unable to write to output file " + work.path + "." + kContactWfdLine);
    work.discard();
    return false;
  }
  ::close(work.fd);
  // Reset so that the destructor does not close the descriptor a second time.
  work.fd = -1;
  // One rename puts the table in place: the chosen file is never missing.
  if (::rename(work.path.c_str(), path.c_str()) != 0) {
    // The work file is kept, and the message names it so the user can rename it by hand.
    platform::ui::showError("Quillcastor was able to process the file " + path +
                            " successfully, but it was not able to rename the resulting temporary file (" +
                            platform::paths::fileName(work.path) + ")" + " back to " + path + "." + "\r" + "\r" +
                            "You may perform this operation manually or contact WFD, Inc. for assistance.");
    return false;
  }
  platform::ui::showInformation("The file " + path + " was processed successfully.");
  return true;
}

}  // namespace vexo::manager
