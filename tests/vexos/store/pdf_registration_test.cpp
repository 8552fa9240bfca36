/*
 * Checks registering the PDF writer's class in a registry kept as an ini file in a temp folder.
 * RegisterPdfWriter writes the class under both HKEY_LOCAL_MACHINE\Software\CLASSES and
 * HKEY_CLASSES_ROOT. GetRegisteredPdfDll reads the server path back, and the class is then created
 * through platform COM activation against the same registry. Failures appear as scripted error
 * messages carrying the open and query return codes. The bitness named in them follows
 * PROCESSOR_ARCHITEW6432.
 */
#include "vexos/store/pdf_registration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "vellumpress/ipdf_document.h"

namespace vexo::store {
namespace {

using platform::registry::Registry;

// The same class key under the two roots that registration fills.
constexpr const char* kLmClass = "HKEY_LOCAL_MACHINE\\Software\\CLASSES\\CLSID\\{C08D629F-1C7A-45A7-87F6-5C483BA32121}";
constexpr const char* kCrClass = "HKEY_CLASSES_ROOT\\CLSID\\{C08D629F-1C7A-45A7-87F6-5C483BA32121}";

class PdfRegistration : public ::testing::Test {
 protected:
  // Unset, so diagnostics name 32 bit Windows unless a test sets the variable; the test that sets
  // it unsets it again at its end.
  void SetUp() override { ::unsetenv("PROCESSOR_ARCHITEW6432"); }
  testing_support::TempFolder m_folder;
  // Built after m_folder by declaration order, so the ini path lies in an existing folder.
  Registry m_registry{m_folder / "registry.ini"};
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_guard{m_ui};
};

TEST_F(PdfRegistration, ServerPathIsTheFolderAndTheWritersFile) {
  // The library name is appended with a slash only when the folder lacks one, and spaces in the
  // folder stay as they are.
  EXPECT_EQ(ShortDllPath("/opt/vexo/bin/"), "/opt/vexo/bin/libvellumpress.so");
  EXPECT_EQ(ShortDllPath("/opt/Report Writer"), "/opt/Report Writer/libvellumpress.so");
}

TEST_F(PdfRegistration, RegistrationWritesBothClassViewsAndTheClassCanBeCreated) {
  const std::string folder = std::string(VEXO_BIN_DIR) + "/";
  ASSERT_TRUE(RegisterPdfWriter(m_registry, folder)) << m_ui.lastText();
  const std::string server = folder + "libvellumpress.so";
  struct Expected {
    std::string key, name, value;
  };
  // Only the HKEY_LOCAL_MACHINE view carries the TypeLib keys. Both views name the server as the
  // in-process server with the Both threading model.
  const Expected rows[] = {
      {kLmClass, "", "PDFDocument Object"},
      {std::string(kLmClass) + "\\TypeLib", "", "{3D9C5168-E754-42BE-9816-7E12E9CF8BED}"},
      {std::string(kLmClass) + "\\TypeLib\\1.0", "", "VELLUMPRESS library"},
      {std::string(kLmClass) + "\\TypeLib\\1.0\\FLAGS", "", "0"},
      {std::string(kLmClass) + "\\TypeLib\\1.0\\0\\Win32", "", server},
      {std::string(kLmClass) + "\\InprocServer32", "", server},
      {std::string(kLmClass) + "\\InprocServer32", "ThreadingModel", "Both"},
      {std::string(kLmClass) + "\\ProgID", "", "VELLUMPRESS.PDFDocument"},
      {std::string(kLmClass) + "\\Version", "", "1.0"},
      {kCrClass, "", "PDFDocument Object"},
      {std::string(kCrClass) + "\\InprocServer32", "", server},
      {std::string(kCrClass) + "\\InprocServer32", "ThreadingModel", "Both"},
      {std::string(kCrClass) + "\\ProgID", "", "VELLUMPRESS.PDFDocument"},
      {std::string(kCrClass) + "\\Version", "", "1.0"},
  };
  for (const auto& r : rows) EXPECT_EQ(m_registry.readString(r.key, r.name), r.value) << r.key;
  EXPECT_TRUE(m_ui.shown().empty());

  std::string registered;
  EXPECT_TRUE(GetRegisteredPdfDll(m_registry, registered));
  EXPECT_EQ(registered, server);
  EXPECT_TRUE(m_ui.shown().empty());

  platform::com::ComPtr<vellum::IPDFDocument> doc;
  // Activation looks the class up in m_registry and loads the server found there; the version call
  // shows the created object answers.
  ASSERT_EQ(platform::com::createInstance(m_registry, vellum::CLSID_PDFDocument,
                                          vellum::IID_IPDFDocument, doc.put()),
            platform::com::S_OK);
  platform::com::Bstr version;
  EXPECT_EQ(doc->OCXVersion(version.out()), platform::com::S_OK);
}

TEST_F(PdfRegistration, UnregisteredWriterShowsTheDiagnostic) {
  // The preset value shows that a failed lookup leaves the output untouched.
  std::string registered = "unchanged";
  EXPECT_FALSE(GetRegisteredPdfDll(m_registry, registered));
  EXPECT_EQ(registered, "unchanged");
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_EQ(m_ui.shown()[0].kind, platform::ui::Kind::Error);
  // rfind with position 0 is a starts-with test, because the LastError text that follows varies.
  EXPECT_EQ(m_ui.lastText().rfind("An error was encountered: \r\r32 bit Windows\rOpenKey returned 2\r"
                                  "Unsuccessful OpenKey:  LastError is ",
                                  0),
            0u)
      << m_ui.lastText();
}

TEST_F(PdfRegistration, MissingValueAndLongValues) {
  ::setenv("PROCESSOR_ARCHITEW6432", "AMD64", 1);
  // The key exists but holds only the named value "Other", so opening succeeds (0) while the query
  // for the default value returns 2.
  ASSERT_TRUE(m_registry.writeString("HKEY_LOCAL_MACHINE\\Software\\Test", "Other", "x", true));
  std::string value;
  EXPECT_FALSE(ReadRegistryDefault(m_registry, "Software\\Test", "", value));
  EXPECT_NE(m_ui.lastText().find("64 bit Windows\rOpenKey returned 0\rQuery Key returned 2\r"
                                 "Unsuccessful query:  LastError is "),
            std::string::npos)
      << m_ui.lastText();
  // Two spaces plus 600 letters are stored; of the 511 characters read, trimming the two leading
  // spaces leaves 509.
  ASSERT_TRUE(m_registry.writeString("HKEY_LOCAL_MACHINE\\Software\\Test", "", "  " + std::string(600, 'p'), true));
  // Cleared so the empty check covers only this successful read.
  m_ui.clear();
  EXPECT_TRUE(ReadRegistryDefault(m_registry, "Software\\Test", "", value));
  EXPECT_EQ(value, std::string(509, 'p'));  // 511 characters read, then trimmed
  EXPECT_TRUE(m_ui.shown().empty());
  ::unsetenv("PROCESSOR_ARCHITEW6432");
}

TEST_F(PdfRegistration, UnusableRegistryFileIsReported) {
  // An unclosed section header makes the whole file unusable. Both reading and registering then
  // fail with the same message instead of touching the file.
  m_folder.write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\nthis line is no value\n");
  ASSERT_FALSE(m_registry.available());
  std::string value;
  EXPECT_FALSE(GetRegisteredPdfDll(m_registry, value));
  EXPECT_EQ(m_ui.lastText(), "Unable to open the registry at this time.\r\rPlease contact WFD, Inc. for assistance.");
  m_ui.clear();
  EXPECT_FALSE(RegisterPdfWriter(m_registry, "/opt/vexo/bin/"));
  EXPECT_EQ(m_ui.lastText(), "Unable to open the registry at this time.\r\rPlease contact WFD, Inc. for assistance.");
}

}  // namespace
}  // namespace vexo::store
