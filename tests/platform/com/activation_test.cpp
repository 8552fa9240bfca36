/*
 * Tests activation of in-process servers through a registry kept in a file. Each test points
 * VEXO_REGISTRY at a fresh registry.ini in its own temp folder and clears this thread's error info
 * first. createInstance then either finds a registered library path and returns an object, or
 * returns a registry or library error code and leaves a description for takeErrorInfo.
 * registerServer must run before the createInstance overload that takes no registry can find the
 * class.
 */
#include "platform/com/activation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/registry/registry.h"
#include "tests/platform/temp_folder.h"
#include "vellumpress/ipdf_document.h"

namespace platform::com {
namespace {

using vellum::CLSID_PDFDocument;
using vellum::IID_IPDFDocument;
using vellum::IPDFDocument;

// Each test registers into a registry file of its own.
class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third setenv argument overwrites the value, so each test's own file replaces the path
    // set by an earlier test.
    m_registryPath = m_folder / "registry.ini";
    ::setenv("VEXO_REGISTRY", m_registryPath.c_str(), 1);
    // Clears errors left by an earlier test, so they cannot satisfy this test's lastErrorText
    // checks.
    clearErrorInfo();
  }
  registry::Registry registryFile() const { return registry::Registry(m_registryPath); }
  std::string lastErrorText() {
    auto info = takeErrorInfo();
    // Gives empty text when no error info is stored.
    return info ? utf16ToUtf8(info->description) : std::string();
  }

  testing_support::TempFolder m_folder;
  std::string m_registryPath;
};

TEST_F(Activation, UnregisteredClassIsReportedAsSuch) {
  ComPtr<IPDFDocument> doc;
  EXPECT_EQ(createInstance(registryFile(), CLSID_PDFDocument, IID_IPDFDocument, doc.put()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(doc);
  // The error description names the class id that was looked up.
  EXPECT_NE(lastErrorText().find("{C08D629F-1C7A-45A7-87F6-5C483BA32121}"), std::string::npos);
}

struct BadServer {
  const char* name;
  std::string path;
  HRESULT result;
};

TEST_F(Activation, ServersThatCannotServe) {
  const BadServer cases[] = {
      {"missing library", m_folder / "nothing-here.so", CO_E_DLLNOTFOUND},
      {"relative path", "libvellumpress.so", CO_E_DLLNOTFOUND},
      {"library without a factory", "/lib/x86_64-linux-gnu/libz.so.1", CO_E_ERRORINDLL},
  };
  auto reg = registryFile();
  for (const auto& c : cases) {
    // Each case rewrites the default value of the same server key, so only the current path is
    // registered when createInstance runs.
    ASSERT_TRUE(reg.writeString(inprocServerKey(CLSID_PDFDocument), "", c.path, true));
    ComPtr<IPDFDocument> doc;
    EXPECT_EQ(createInstance(reg, CLSID_PDFDocument, IID_IPDFDocument, doc.put()), c.result) << c.name;
    EXPECT_FALSE(lastErrorText().empty()) << c.name;
  }
}

// The registerServer call must come first: the createInstance call without a registry argument
// finds the class only because those keys were written.
TEST_F(Activation, SelfRegisteredWriterIsCreatedAndReportsErrorsToTheCaller) {
  ASSERT_EQ(registerServer(VELLUMPRESS_LIBRARY), S_OK) << lastErrorText();
  auto reg = registryFile();
  EXPECT_EQ(reg.readString(classKey(CLSID_PDFDocument), ""), "PDFDocument Object");
  EXPECT_EQ(reg.readString(inprocServerKey(CLSID_PDFDocument), "ThreadingModel"), "Both");
  EXPECT_EQ(reg.readString("HKEY_CLASSES_ROOT\\VELLUMPRESS.PDFDocument\\CLSID", ""),
            CLSID_PDFDocument.toString());
  const auto server = reg.readString(inprocServerKey(CLSID_PDFDocument), "");
  ASSERT_TRUE(server);
  // The written path must be absolute, since a relative path fails with CO_E_DLLNOTFOUND in the
  // test above.
  EXPECT_EQ(server->front(), '/');

  ComPtr<IPDFDocument> doc;
  ASSERT_EQ(createInstance(CLSID_PDFDocument, IID_IPDFDocument, doc.put()), S_OK) << lastErrorText();
  Bstr version;
  EXPECT_EQ(doc->OCXVersion(version.out()), S_OK);
  EXPECT_EQ(version.view(), u"VellumPress Vers. 1.118");

  // A failing member leaves its text in this thread's store, though the
  // library keeps its own copy of this layer.
  EXPECT_EQ(doc->TextOut(Bstr(u"x").in(), 1, 1), E_UNEXPECTED);
  // The text is taken from this thread's store, not from the object.
  auto info = takeErrorInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->source, u"VELLUMPRESS.PDFDocument");
  EXPECT_EQ(info->iid, IID_IPDFDocument);
  EXPECT_FALSE(info->description.empty());

  ComPtr<IUnknown> other;
  EXPECT_EQ(createInstance(reg, GUID::literal("{00000000-1111-2222-3333-444444444444}"),
                           IID_IUnknown, other.put()),
            REGDB_E_CLASSNOTREG);
  // The same unknown class gives a different code per route: the registry lookup finds no entry,
  // while the loaded library's factory refuses the class.
  EXPECT_EQ(createInstanceFromServer(VELLUMPRESS_LIBRARY,
                                     GUID::literal("{00000000-1111-2222-3333-444444444444}"),
                                     IID_IUnknown, other.put()),
            CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Activation, UnregisterRemovesTheClass) {
  ASSERT_EQ(registerServer(VELLUMPRESS_LIBRARY), S_OK);
  ASSERT_EQ(unregisterServer(VELLUMPRESS_LIBRARY), S_OK);
  auto reg = registryFile();
  EXPECT_FALSE(reg.keyExists(classKey(CLSID_PDFDocument)));
  EXPECT_FALSE(reg.keyExists("HKEY_CLASSES_ROOT\\VELLUMPRESS.PDFDocument"));
  ComPtr<IPDFDocument> doc;
  EXPECT_EQ(createInstance(reg, CLSID_PDFDocument, IID_IPDFDocument, doc.put()), REGDB_E_CLASSNOTREG);
}

TEST_F(Activation, ALibraryInUseStaysLoaded) {
  ComPtr<IPDFDocument> doc;
  ASSERT_EQ(createInstanceFromServer(VELLUMPRESS_LIBRARY, CLSID_PDFDocument, IID_IPDFDocument,
                                     doc.put()),
            S_OK);
  // A live object keeps the library loaded through this call.
  freeUnusedLibraries();  // an object is alive: nothing is unloaded
  EXPECT_EQ(doc->NewPDF(Bstr(u"still here").in()), S_OK);
  doc.reset();
  freeUnusedLibraries();
  // After the last object is released the library may have been unloaded, and this call must still
  // load it again and work.
  ASSERT_EQ(createInstanceFromServer(VELLUMPRESS_LIBRARY, CLSID_PDFDocument, IID_IPDFDocument,
                                     doc.put()),
            S_OK);
  EXPECT_EQ(doc->NewPDF(Bstr(u"loaded again").in()), S_OK);
}

}  // namespace
}  // namespace platform::com
