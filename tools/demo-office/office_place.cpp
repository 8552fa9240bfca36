/*
 * Decides whether a folder or a server location may take a demo office, and leaves the mark that
 * later runs look for. FolderInTheWay and ServerInTheWay only read: each returns an empty text
 * when the place is absent, empty or already marked, and otherwise a phrase that main fits into
 * its message. main calls MarkFolder and MarkServer after both checks pass and before any product
 * file is written. On a server the mark is a record file of its own, named kOfficeMark, that holds
 * one record of the mark text.
 */
#include "tools/demo-office/office_place.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/recordengine/btrieve_call.h"
#include "platform/recordengine/record_engine.h"
#include "platform/recordengine/server_location.h"
#include "platform/recordengine/whole_files.h"
#include "tools/demo-office/product_files.h"

namespace demo_office {
namespace {

namespace fs = std::filesystem;
namespace re = platform::recordengine;

// Written into the folder's mark file and into the server mark's one record; its length sets that
// record file's record length.
constexpr char kMarkText[] =
    "This holds a demo office written by vexo-demo-office, which writes it anew when asked.";

// " (the engine's reason)" or "".
std::string reasonOf(int status) {
  // The engine's last failure reason is preferred; the generic status description is used only
  // when that reason is empty.
  std::string reason = re::lastFailureReason();
  if (reason.empty()) reason = re::statusDescription(status);
  return " (" + reason + ")";
}

// "a.qf, b.qf, c.qf and 9 more".
std::string someOf(const std::vector<std::string>& names) {
  // Example: 14 names give the first five joined by commas, then " and 9 more"; five or fewer
  // names are listed whole, with no "and".
  constexpr std::size_t kShown = 5;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

}  // namespace

std::string FolderInTheWay(const std::string& folder) {
  std::error_code ec;
  // symlink_status, not status, so a link to a folder is reported as a link rather than followed.
  const fs::file_type type = fs::symlink_status(folder, ec).type();
  // A path that does not exist yet may take the office; MarkFolder creates it later.
  if (type == fs::file_type::not_found) return {};
  if (ec) return "cannot be looked at (" + ec.message() + ")";
  if (type == fs::file_type::symlink) return "is a link";
  if (type != fs::file_type::directory) return "is not a folder";
  // A regular mark file makes the folder acceptable whatever else it holds, so an earlier demo
  // office full of files passes before emptiness is checked.
  if (fs::symlink_status(fs::path(folder) / kOfficeMark, ec).type() == fs::file_type::regular) return {};
  const bool empty = fs::is_empty(folder, ec);
  if (ec) return "cannot be read (" + ec.message() + ")";
  if (!empty) return std::string("holds files that no demo office put there (it has no ") + kOfficeMark + ")";
  return {};
}

std::string ServerInTheWay(const std::string& location) {
  std::vector<std::string> files;
  const int st = re::serverRecordFiles(location, files);
  if (st != re::status::kOk) return "could not be looked at" + reasonOf(st);
  // Any file list without the mark blocks the location, whatever its size.
  if (files.empty() || std::find(files.begin(), files.end(), kOfficeMark) != files.end()) return {};
  return "holds the record files of an office that no demo office put there (" + std::to_string(files.size()) +
         (files.size() == 1 ? " file: " : " files: ") + someOf(files) + "; no " + kOfficeMark +
         "). Name a location of its own for the demo office: a database or schema that holds no office, as "
         "service=vexo-demo";
}

void MarkFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error("The folder " + folder + " could not be created: " + ec.message());
  const fs::path mark = fs::path(folder) / kOfficeMark;
  // An existing mark is left untouched when an earlier demo office is written over.
  if (fs::exists(mark)) return;
  std::ofstream out(mark);
  out << kMarkText << "\n";
  if (!out.flush()) throw std::runtime_error("The mark " + mark.string() + " could not be written.");
}

void MarkServer(const std::string& location) {
  const std::string path = location + "/" + kOfficeMark;
  const std::string text = kMarkText;
  re::FileSpec spec;
  // The record is the 4-byte autoincrement number followed by the mark text, with no newline,
  // unlike the folder's mark.
  spec.recordLength = static_cast<uint16_t>(4 + text.size());
  spec.segments.push_back(RecordNumberKey());
  std::string layout = re::encodeSpec(spec);
  uint32_t length = static_cast<uint32_t>(layout.size());
  re::PositionBlock creator;
  std::string name = path;
  // Made once: the mark of a demo office written before stays as it is.
  int st = re::btrv(re::kOpCreate, creator, layout.data(), length, name.data(), static_cast<uint32_t>(name.size()),
                    -1);
  if (st == re::status::kFileExists) return;
  re::BtrieveCall mark;
  if (st == re::status::kOk) st = mark.open(path);
  if (st == re::status::kOk) {
    // The four zero bytes leave the autoincrement number at zero, which the engine assigns on
    // insert.
    std::string record = std::string(4, '\0') + text;
    uint32_t size = static_cast<uint32_t>(record.size());
    st = mark.execute(re::kOpInsert, record.data(), size);
  }
  // A failed create, open or insert all end here; after a failed create, the open and insert are
  // both skipped.
  if (st != re::status::kOk) {
    throw std::runtime_error("The server location " + re::describeServer(location) + " could not be marked as a " +
                             "demo office's: status " + std::to_string(st) + reasonOf(st) + ".");
  }
}

}  // namespace demo_office
