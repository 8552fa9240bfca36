// The library's exported entry points: the class factory of PDFDocument, the
// unload check, and self-registration in the registry file (the class, its
// programmatic identifier, type library and interface entries, with this
// library's own path as the in-process server).
#include <climits>
#include <cstdlib>

#include "platform/com/activation.h"
#include "platform/com/error_info.h"
#include "platform/registry/registry.h"
#include "vellumpress/pdf_document.h"

using namespace platform::com;

namespace vellum {

namespace {

// Hands out PDFDocument objects. One static instance serves every request, and QueryInterface
// answers only for IUnknown and IClassFactory; for any other interface it sets *object to null.
class PDFDocumentFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const GUID& iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the library.
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Aggregation is refused. A non-null outer always ends in CLASS_E_NOAGGREGATION with *object
    // already set to null.
    if (outer) return CLASS_E_NOAGGREGATION;
    TPDFDocument* doc = new (std::nothrow) TPDFDocument();
    if (!doc) return E_OUTOFMEMORY;
    // After asking for the interface, the creator's own reference is given up, so the caller holds
    // only what QueryInterface handed out.
    const HRESULT hr = doc->QueryInterface(iid, object);
    doc->Release();
    return hr;
  }

  HRESULT LockServer(std::int32_t lock) override {
    // Each nonzero lock raises the shared server count and each zero lowers it. DllCanUnloadNow
    // answers S_FALSE while that count is not zero, so locks and unlocks must come in pairs.
    if (lock) ++serverLockCount(); else --serverLockCount();
    return S_OK;
  }
};

PDFDocumentFactory g_factory;

constexpr const char* kClassName = "PDFDocument Object";

std::string interfaceKey() {
  return "HKEY_CLASSES_ROOT\\Interface\\" + IID_IPDFDocument.toString();
}
std::string typeLibKey() { return "HKEY_CLASSES_ROOT\\TypeLib\\" + LIBID_VELLUMPRESS.toString(); }
std::string progIdKey() { return std::string("HKEY_CLASSES_ROOT\\") + kPDFDocumentProgId; }

// Stores the text as error information under the VELLUMPRESS.PDFDocument source. Whatever the
// cause, it always reports SELFREG_E_CLASS.
HRESULT fail(const std::string& text) {
  setErrorInfo({utf8ToUtf16(text), u"VELLUMPRESS.PDFDocument", GUID_NULL});
  return SELFREG_E_CLASS;
}

}  // namespace

// This library's absolute path, as registered for the class.
std::optional<std::string> ownLibraryPath() {
  // The address of this function lies inside this library, so it names the file that was loaded.
  // realpath then resolves links and relative parts, and if it fails the unresolved path is
  // returned instead.
  auto path = libraryPathOf(reinterpret_cast<const void*>(&ownLibraryPath));
  if (!path) return std::nullopt;
  char resolved[PATH_MAX];
  if (::realpath(path->c_str(), resolved)) return std::string(resolved);
  return path;
}

HRESULT registerServer(platform::registry::Registry& registry) {
  const auto path = ownLibraryPath();
  if (!path) return fail("The path of the VELLUMPRESS library cannot be found.");
  // The folder keeps its trailing slash. A path with no slash gives an empty folder, because npos
  // plus one wraps to zero.
  const std::string folder = path->substr(0, path->rfind('/') + 1);
  const std::string clsid = CLSID_PDFDocument.toString();
  const std::string libid = LIBID_VELLUMPRESS.toString();
  const std::string cls = classKey(CLSID_PDFDocument);
  const struct {
    std::string key, name, value;
  } entries[] = {
      {cls, "", kClassName},
      {cls + "\\InprocServer32", "", *path},
      {cls + "\\InprocServer32", "ThreadingModel", "Both"},
      {cls + "\\ProgID", "", kPDFDocumentProgId},
      {cls + "\\Version", "", "1.0"},
      {cls + "\\TypeLib", "", libid},
      {progIdKey(), "", kClassName},
      {progIdKey() + "\\CLSID", "", clsid},
      {typeLibKey() + "\\1.0", "", "VELLUMPRESS Library"},
      {typeLibKey() + "\\1.0\\FLAGS", "", "0"},
      {typeLibKey() + "\\1.0\\0\\win32", "", *path},
      {typeLibKey() + "\\1.0\\HELPDIR", "", folder},
      {interfaceKey(), "", "IPDFDocument"},
      {interfaceKey() + "\\TypeLib", "", libid},
      {interfaceKey() + "\\TypeLib", "Version", "1.0"},
  };
  // The class root and the machine's classes are one view on Windows; both
  // are written so that readers of either find the class.
  for (const char* root : {"", "HKEY_LOCAL_MACHINE\\Software\\Classes\\"}) {
    for (const auto& e : entries) {
      // An empty root leaves the key as it is. Otherwise the root prefix is cut and the machine's
      // classes root put in its place, so "HKEY_CLASSES_ROOT\TypeLib\{x}" becomes
      // "HKEY_LOCAL_MACHINE\Software\Classes\TypeLib\{x}".
      const std::string key = *root ? root + e.key.substr(std::string("HKEY_CLASSES_ROOT\\").size()) : e.key;
      // The first write that fails stops registration, and the entries already written stay in
      // place.
      if (!registry.writeString(key, e.name, e.value, true)) {
        return fail("The class PDFDocument cannot be registered: " + registry.lastError());
      }
    }
  }
  return S_OK;
}

HRESULT unregisterServer(platform::registry::Registry& registry) {
  for (const char* root : {"", "HKEY_LOCAL_MACHINE\\Software\\Classes\\"}) {
    for (const std::string& classesKey :
         {classKey(CLSID_PDFDocument), progIdKey(), typeLibKey(), interfaceKey()}) {
      const std::string key =
          *root ? root + classesKey.substr(std::string("HKEY_CLASSES_ROOT\\").size()) : classesKey;
      // A key that is already gone is skipped rather than counted as a failure, so unregistering
      // twice still succeeds.
      if (registry.keyExists(key) && !registry.deleteKey(key)) {
        return fail("The class PDFDocument cannot be unregistered: " + registry.lastError());
      }
    }
  }
  return S_OK;
}

}  // namespace vellum

// C linkage and default visibility keep the entry points' names unmangled and visible to whatever
// loads the library.
#define VELLUM_EXPORT extern "C" __attribute__((visibility("default")))

PLATFORM_COM_SERVER_ATTACH()

VELLUM_EXPORT HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** object) {
  if (!clsid || !iid || !object) return E_POINTER;
  *object = nullptr;
  // Only the PDFDocument class is served. The static factory then answers for the requested
  // interface.
  if (!(*clsid == vellum::CLSID_PDFDocument)) return CLASS_E_CLASSNOTAVAILABLE;
  return vellum::g_factory.QueryInterface(*iid, object);
}

VELLUM_EXPORT HRESULT DllCanUnloadNow() {
  // The library may be unloaded only while no lock taken through LockServer is outstanding.
  return vellum::serverLockCount() == 0 ? S_OK : S_FALSE;
}

// Registration in the process's registry file (VEXO_REGISTRY).
VELLUM_EXPORT HRESULT DllRegisterServer() {
  // Any exception, including a failure to open the registry file, becomes the same SELFREG_E_CLASS
  // result, with its message as the error text.
  try {
    auto registry = platform::registry::Registry::openDefault();
    return vellum::registerServer(registry);
  } catch (const std::exception& e) {
    return vellum::fail(e.what());
  }
}

VELLUM_EXPORT HRESULT DllUnregisterServer() {
  try {
    auto registry = platform::registry::Registry::openDefault();
    return vellum::unregisterServer(registry);
  } catch (const std::exception& e) {
    return vellum::fail(e.what());
  }
}
