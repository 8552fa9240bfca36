// The main report that the first run of a print with an addendum keeps for
// the second. The first run cannot put the main report in place on its own (a
// file of the main report alone would look whole): it keeps it, a PDF
// document or the bytes of a text, data or screen file, and the second run
// writes it with the addendum into the output in one step.
//
// It is kept where only the program writes: the user's private run folder
// (common/run_files/run_folder.h PrivateRunFolder, mode 0700), under the name of the
// print's Communication file ("VCAB12.main"), which both runs read from their
// run line and no other print holds while it exists. Beside it lies its seal
// ("VCAB12.seal"): the device, inode, size and times of the file the first run
// wrote and the digest of its bytes, written once that file is whole. The second run takes the kept report only
// when it is that very file (a regular file of the user's with one name),
// opened without following a link or waiting on a named pipe, and uses
// exactly its bytes, or fails at once saying so. Nothing beside the user's
// own files is ever made, swept or judged by its name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexo::common {

// The names of one print's kept main report.
struct KeptMainReportPlace {
  std::string report;  // <private folder>/<Communication file's name>.main
  std::string seal;    // <private folder>/<Communication file's name>.seal
};

// The place of the print whose Communication file is `commFilePath`, of the
// office in `dataFolder`. Makes the private folder; raises
// std::runtime_error when it cannot be made.
KeptMainReportPlace KeptMainReportFor(const std::string& dataFolder, const std::string& commFilePath);

// The first run: keeps `bytes` at `place` and seals them. What stands at
// those names is a leftover of a print killed before its end (the print's
// Communication file name was free when it was claimed): it goes first.
// Raises std::runtime_error naming the file and the reason.
void KeepMainReport(const KeptMainReportPlace& place, std::string_view bytes);

// The second run's hold of the kept report: open from Take to the end of the
// run, its names gone from the folder (nothing else can take them).
class KeptMainReport {
 public:
  // Nothing when no report was kept (neither name exists); raises
  // std::runtime_error saying what is wrong when the report cannot be taken
  // as the first run wrote it. The names go in every case.
  static std::optional<KeptMainReport> Take(const KeptMainReportPlace& place);

  KeptMainReport(KeptMainReport&& other) noexcept;
  KeptMainReport& operator=(KeptMainReport&& other) noexcept;
  KeptMainReport(const KeptMainReport&) = delete;
  KeptMainReport& operator=(const KeptMainReport&) = delete;
  ~KeptMainReport();

  // Its bytes, as the first run wrote them (read and checked by Take).
  const std::string& Bytes() const { return m_bytes; }
  // A name under which this very file opens again (/proc/self/fd/N), for a
  // reader that opens by name (the PDF writer going on from the document).
  std::string OpenName() const;
  const std::string& Path() const { return m_path; }

 private:
  KeptMainReport(int fd, std::string path, std::string bytes)
      : m_fd(fd), m_path(std::move(path)), m_bytes(std::move(bytes)) {}
  int m_fd = -1;
  std::string m_path;  // for messages: where it was kept
  std::string m_bytes;
};

// The launcher, when the print ends before its second run took the kept
// report (the first run failed, the second could not start): the names go.
void DropKeptMainReport(const std::string& dataFolder, const std::string& commFilePath);

// What prints killed before their second run left in the user's private run
// folder of the office in `dataFolder`: the kept reports and seals (regular
// files of the user's under those names, nothing else) for which `stillWanted`
// says no are removed. The count removed; 0 when there is no such folder.
int ClearKeptMainReports(const std::string& dataFolder, const std::function<bool(const std::string&)>& stillWanted);

}  // namespace vexo::common
