// Reading and writing the PDF writer's registration.
#include "vexos/store/pdf_registration.h"

#include <cstdlib>
#include <exception>

#include "common/constants.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace vexo::store {

namespace {

constexpr const char* kRegistryUnavailable = "Unable to open the registry at this time.";
constexpr const char* kClassName = "PDFDocument Object";

// Every byte up to and including the space counts as blank, control characters too; for example, "
// abc\r\n" becomes "abc".
std::string trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The reason the registry gives, or a plain one.
std::string reasonOf(const platform::registry::Registry& registry, const char* fallback) {
  // The registry's own error text is preferred, and the fallback is used only when that text is
  // empty.
  return registry.lastError().empty() ? fallback : registry.lastError();
}

}  // namespace

bool IsWindows64() {
  // Only presence and non-blankness matter; the variable's value is never read further.
  const char* v = std::getenv("PROCESSOR_ARCHITEW6432");
  return v && !trim(v).empty();
}

std::string ShortDllPath(const std::string& folder) {
  std::string path = folder;
  // A separator is added only when missing; an empty folder yields the bare file name.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path + kPdfWriterFile;
}

bool ReadRegistryDefault(platform::registry::Registry& registry, const std::string& key,
                         const std::string& valueName, std::string& result) {
  // `key` is taken relative to HKEY_LOCAL_MACHINE.
  const std::string fullKey = "HKEY_LOCAL_MACHINE\\" + key;
  std::string text = IsWindows64() ? "64 bit Windows" : "32 bit Windows";
  bool ok = false;
  const bool opened = registry.available() && registry.keyExists(fullKey);
  // The "0" and "2" are fixed texts chosen by the `opened` flag, not codes returned by the
  // registry.
  text += "\rOpenKey returned " + std::string(opened ? "0" : "2");
  if (!opened) {
    text += "\rUnsuccessful OpenKey:  LastError is " +
            reasonOf(registry, "the key does not exist");
  } else {
    const auto value = registry.readString(fullKey, valueName);
    text += "\rQuery Key returned " + std::string(value ? "0" : "2");
    if (!value) {
      text += "\rUnsuccessful query:  LastError is " +
              reasonOf(registry, "the value does not exist");
    } else {
      // The cut to 511 comes before trimming, so leading blanks count toward the limit.
      result = trim(value->substr(0, 511));
      text += "\rSuccessful Query\rDll location is " + result;
      ok = true;
    }
  }
  // The diagnostic text is shown only when the read failed.
  if (!ok) platform::ui::showError("An error was encountered: \r\r" + text);
  return ok;
}

bool GetRegisteredPdfDll(platform::registry::Registry& registry, std::string& result) {
  // An exception from the registry returns false without a message of its own.
  try {
    if (!registry.available()) {
      platform::ui::showError(std::string(kRegistryUnavailable) + common::kContactWfdLine);
      return false;
    }
    // An empty value name reads the key's default value.
    return ReadRegistryDefault(
        registry, std::string("Software\\CLASSES\\CLSID\\") + kPdfWriterClassId + "\\InprocServer32",
        "", result);
  } catch (const std::exception&) {
    return false;
  }
}

bool RegisterPdfWriter(platform::registry::Registry& registry, const std::string& programFolder) {
  // `step` and `shortPath` appear only in the exception message. `step` is 0 before the library
  // path is known, 1 after, 2 once the machine's type library and server rows are written, and 3
  // once the class root's server rows are. "pending" means the failure came before the path was
  // computed.
  int step = 0;
  std::string shortPath = "pending";
  try {
    if (!registry.available()) {
      platform::ui::showError(std::string(kRegistryUnavailable) + common::kContactWfdLine);
      return false;
    }
    auto write = [&registry](const std::string& key, const std::string& name,
                             const std::string& value) {
      return registry.writeString(key, name, value, true);
    };
    // The machine's classes: a key that cannot be written stops the chain.
    const std::string lm = std::string("HKEY_LOCAL_MACHINE\\Software\\CLASSES\\CLSID\\") + kPdfWriterClassId;
    // `&&` stops at the first failing write, so later rows in the chain are not attempted.
    bool ok = write(lm, "", kClassName) && write(lm + "\\TypeLib", "", kPdfWriterTypeLibId);
    if (ok) {
      shortPath = ShortDllPath(programFolder);
      step = 1;
      // The server value names the library itself (as the class root's does):
      // a folder is nothing the class loader could load.
      ok = write(lm + "\\TypeLib\\1.0", "", "VELLUMPRESS library") &&
           write(lm + "\\TypeLib\\1.0\\FLAGS", "", "0") &&
           write(lm + "\\TypeLib\\1.0\\0\\Win32", "", shortPath) &&
           write(lm + "\\InprocServer32", "", shortPath) &&
           write(lm + "\\InprocServer32", "ThreadingModel", "Both");
      if (ok) step = 2;
      // When an earlier write failed, `ok` is already false and the ProgID and Version rows are
      // skipped.
      ok = ok && write(lm + "\\ProgID", "", kPdfWriterProgId) && write(lm + "\\Version", "", "1.0");
    }
    // A failed write among the machine's rows ends here with false and no message.
    if (!ok) return false;

    // The class root: every row is tried; any failure makes the result false.
    const std::string cr = std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kPdfWriterClassId;
    // The write call sits before `&& all`, so every class-root row is attempted even after one has
    // failed.
    bool all = write(cr, "", kClassName);
    all = write(cr + "\\TypeLib", "", kPdfWriterTypeLibId) && all;
    // The threading model is not written when the server path write fails.
    const bool server = write(cr + "\\InprocServer32", "", shortPath) &&
                        write(cr + "\\InprocServer32", "ThreadingModel", "Both");
    if (server) step = 3;
    all = server && all;
    all = write(cr + "\\ProgID", "", kPdfWriterProgId) && all;
    // A failed Version write returns false at once; since it is the last row, only the result
    // changes.
    if (!write(cr + "\\Version", "", "1.0")) return false;
    return all;
  } catch (const std::exception& e) {
    // The message shows how far the registration got (`step`), the folder and the library path,
    // plus the exception's text.
    platform::ui::showInformation("Unable to set the PDF Creation Values at this time.\r\r(Error code = " +
                                  std::to_string(step) + ")\r\rProgram path is " + programFolder +
                                  ".\r\rDos path value is " + shortPath + "\r\r" + e.what() +
                                  common::kContactWfdLine);
    return false;
  }
}

}  // namespace vexo::store
