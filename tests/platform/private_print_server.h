// A print scheduler of the test's own: CUPS's cupsd with one PDF printer
// queue, configured in a private folder and reached through a private socket
// (CUPS_SERVER names it to the programs under test), never the machine's
// scheduler. Where the tests run as root (CI), cupsd runs as "nobody", so the
// queue works as it does for an office's unprivileged desktop user.
//
// The queue's driver (print-server/vexopdf.ppd) has CUPS's own filters make
// PDF pages of a job, and its backend (print-server/vexopdf-backend.sh)
// writes them into a folder of the test, as job-<id>.pdf. It stands in for
// cups-pdf, whose backend only runs as root.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/eventually.h"

namespace testing_support {

class PrivatePrintServer {
 public:
  static constexpr char kQueue[] = "VexoPDF";

  // The scheduler program, or "" when CUPS is not installed (Debian package
  // "cups"): tests then skip with that said.
  static std::string Cupsd() {
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
      if (::access(path, X_OK) == 0) return path;
    return {};
  }

  // Starts the scheduler and waits until it listens; error() says what failed.
  PrivatePrintServer() {
    namespace fs = std::filesystem;
    const std::string root = m_folder.path();
    for (const char* sub : {"conf/ppd", "spool/tmp", "cache", "state", "log", "bin/backend", "jobs"})
      fs::create_directories(root + "/" + sub);
    // The system's filters, and its helper that starts each of them.
    fs::create_directory_symlink(kSystemPrograms + std::string("/filter"), root + "/bin/filter");
    fs::create_directory_symlink(kSystemPrograms + std::string("/daemon"), root + "/bin/daemon");
    fs::copy_file(VEXO_SOURCE_DIR "/tests/platform/print-server/vexopdf-backend.sh", root + "/bin/backend/vexopdf");
    fs::permissions(root + "/bin/backend/vexopdf", fs::perms::owner_all | fs::perms::group_read |
                                                       fs::perms::group_exec | fs::perms::others_read |
                                                       fs::perms::others_exec);
    fs::copy_file(VEXO_SOURCE_DIR "/tests/platform/print-server/vexopdf.ppd",
                  root + "/conf/ppd/" + std::string(kQueue) + ".ppd");
    write("conf/cupsd.conf", "LogLevel info\n"
                             "Listen " + socket() + "\n"
                             "Browsing No\n"
                             "WebInterface No\n"
                             "DefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n"
                             "  JobPrivateAccess all\n  JobPrivateValues none\n"
                             "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                             "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                             "</Policy>\n");
    write("conf/cups-files.conf", "ServerRoot " + root + "/conf\n"
                                  "RequestRoot " + root + "/spool\n"
                                  "TempDir " + root + "/spool/tmp\n"
                                  "CacheDir " + root + "/cache\n"
                                  "StateDir " + root + "/state\n"
                                  "ServerBin " + root + "/bin\n"
                                  "AccessLog " + root + "/log/access_log\n"
                                  "ErrorLog " + root + "/log/error_log\n"
                                  "PageLog " + root + "/log/page_log\n"
                                  "Printcap " + root + "/state/printcap\n");
    write("conf/printers.conf", "<DefaultPrinter " + std::string(kQueue) + ">\n"
                                "Info VEXO test PDF printer\n"
                                "DeviceURI vexopdf:" + jobs() + "\n"
                                "State Idle\n"
                                "Accepting Yes\n"
                                "Shared No\n"
                                "JobSheets none none\n"
                                "</DefaultPrinter>\n");
    start();
  }

  ~PrivatePrintServer() {
    if (m_scheduler.started()) m_scheduler.terminate(std::chrono::seconds(5));
  }
  PrivatePrintServer(const PrivatePrintServer&) = delete;
  PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

  const std::string& error() const { return m_error; }
  // The value of CUPS_SERVER that reaches this scheduler.
  std::string socket() const { return m_folder / "cups.sock"; }
  // Where the queue's backend puts each job's PDF.
  std::string jobs() const { return m_folder / "jobs"; }

  // The PDF of the next job that comes out of the queue (the first one not
  // taken before), waiting up to `limit`; nothing when none came.
  std::optional<std::string> WaitForJob(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(jobs(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("job-") && name.ends_with(".pdf") && !taken(entry.path().string())) {
          m_taken.push_back(entry.path().string());
          return m_taken.back();
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The scheduler's error log: why a job failed.
  std::string Log() const { return TempFolder::read(m_folder / "log/error_log"); }

 private:
  static constexpr char kSystemPrograms[] = "/usr/lib/cups";

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(m_folder / name, std::ios::binary) << text;
  }

  bool taken(const std::string& path) const {
    for (const std::string& t : m_taken)
      if (t == path) return true;
    return false;
  }

  void start() {
    const std::string cupsd = Cupsd();
    if (cupsd.empty()) {
      m_error = "cupsd is not installed";
      return;
    }
    // The scheduler ends with the test program, whatever ends it.
    platform::process::Command command;
    command.arguments = {"setpriv", "--pdeathsig", "TERM"};
    if (::geteuid() == 0) {
      // A root scheduler would hand its filters and backend to the "lp" user:
      // it runs as "nobody" instead, owning its folder.
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr) {
        m_error = "the system has no user \"nobody\" to run the print scheduler as";
        return;
      }
      std::error_code ignored;
      if (::chown(m_folder.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) m_error = "chown failed";
      for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path(), ignored))
        if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) m_error = "chown failed";
      if (!m_error.empty()) return;
      command.arguments.insert(command.arguments.end(),
                               {"--reuid=" + std::to_string(nobody->pw_uid),
                                "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    command.arguments.insert(command.arguments.end(), {cupsd, "-f", "-c", m_folder / "conf/cupsd.conf", "-s",
                                                       m_folder / "conf/cups-files.conf"});
    command.captureStandardError = true;
    m_scheduler = platform::process::start(command);
    if (!m_scheduler.started()) {
      m_error = m_scheduler.error();
      return;
    }
    // It listens once its socket is there.
    const auto deadline = std::chrono::steady_clock::now() + vexo::testsupport::kEventualLimit;
    while (!std::filesystem::exists(socket())) {
      if (m_scheduler.finished() || std::chrono::steady_clock::now() >= deadline) {
        m_error = "cupsd did not start: " + m_scheduler.standardError() + Log();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Short: the scheduler's socket lies in it, and its path must fit a
  // socket's address.
  TempFolder m_folder{TempFolder::ShortPath{}};
  platform::process::Child m_scheduler;
  std::string m_error;
  std::vector<std::string> m_taken;
};

}  // namespace testing_support
