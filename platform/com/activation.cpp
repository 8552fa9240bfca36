// Class activation through the registry file and dlopen. Loaded libraries
// stay loaded (like the COM runtime's cache) until freeUnusedLibraries finds
// them idle.
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/bstr.h"
#include "platform/com/error_info.h"
#include "platform/registry/registry.h"

namespace platform::com {

namespace {

std::mutex g_mutex;
std::map<std::string, void*> g_libraries;  // path -> dlopen handle

HRESULT fail(HRESULT hr, const std::string& text) {
  setErrorInfo({utf8ToUtf16(text), u"platform.com", GUID_NULL});
  return hr;
}

// Loads `path` once per process and hands it this process's error store.
HRESULT loadLibrary(const std::string& path, void** handle) {
  // Relative paths are refused before dlopen is reached, so the loader's search path never chooses
  // a server: "libserver.so" fails here with CO_E_DLLNOTFOUND.
  if (path.empty() || path.front() != '/') {
    return fail(CO_E_DLLNOTFOUND,
                "The server library path \"" + path + "\" is not an absolute path.");
  }
  // The lock covers the lookup, dlopen, attach and emplace together, so two threads asking for the
  // same new path load and attach it only once.
  std::lock_guard lock(g_mutex);
  // The cache is keyed by the path text as given, so one file reached through two different
  // spellings gets two entries.
  auto it = g_libraries.find(path);
  if (it != g_libraries.end()) {
    *handle = it->second;
    return S_OK;
  }
  // Clears any earlier loader message, so the text read after a failed dlopen belongs to this
  // call.
  dlerror();
  // RTLD_NOW resolves every symbol at load time, so a server with a missing dependency fails here
  // rather than at its first call. RTLD_LOCAL keeps its symbols out of the global namespace.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    return fail(CO_E_DLLNOTFOUND, "The server library \"" + path + "\" cannot be loaded: " +
                                      (why ? why : "unknown error") + ".");
  }
  // The attach hook is optional, and a library without it keeps its own error store. It runs
  // before the handle is cached, so it runs once per load.
  if (auto* attach = reinterpret_cast<PlatformComAttachHostFn*>(dlsym(h, "PlatformComAttachHost")))
    attach(hostRuntime());
  g_libraries.emplace(path, h);
  *handle = h;
  return S_OK;
}

// A missing export gives CO_E_ERRORINDLL, but the library stays loaded and cached.
template <typename Fn>
HRESULT entryPoint(const std::string& path, const char* name, Fn** fn) {
  void* h = nullptr;
  HRESULT hr = loadLibrary(path, &h);
  if (failed(hr)) return hr;
  *fn = reinterpret_cast<Fn*>(dlsym(h, name));
  if (!*fn) {
    return fail(CO_E_ERRORINDLL,
                "The server library \"" + path + "\" does not export " + name + ".");
  }
  return S_OK;
}

}  // namespace

std::string classKey(const GUID& clsid) { return "HKEY_CLASSES_ROOT\\CLSID\\" + clsid.toString(); }

std::string inprocServerKey(const GUID& clsid) { return classKey(clsid) + "\\InprocServer32"; }

// A null `object` returns E_POINTER before anything is loaded. Otherwise `*object` is cleared
// first, so the failures returned from this function leave it null.
HRESULT createInstanceFromServer(const std::string& libraryPath, REFCLSID clsid, REFIID iid,
                                 void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  DllGetClassObjectFn* getClassObject = nullptr;
  HRESULT hr = entryPoint(libraryPath, "DllGetClassObject", &getClassObject);
  if (failed(hr)) return hr;
  ComPtr<IClassFactory> factory;
  // The factory's reference is released by ComPtr when the function returns.
  hr = getClassObject(&clsid, &IID_IClassFactory, factory.put());
  if (failed(hr)) {
    return fail(hr, "The server library \"" + libraryPath + "\" does not serve the class " +
                        clsid.toString() + " (" + resultText(hr) + ").");
  }
  // A null outer asks for no aggregation. The factory's result is returned unchanged, with no
  // error information added here.
  return factory->CreateInstance(nullptr, iid, object);
}

HRESULT createInstance(const registry::Registry& registry, REFCLSID clsid, REFIID iid,
                       void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!registry.available()) {
    return fail(REGDB_E_READREGDB,
                "The registry file \"" + registry.filePath() + "\" cannot be read.");
  }
  // The class root is the merged view of the machine's classes: a class
  // registered only there is found too.
  auto path = registry.readString(inprocServerKey(clsid), "");
  // Falls back to the machine's class key when the class root has no value or an empty one.
  if (!path || path->empty()) {
    path = registry.readString(
        "HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\" + clsid.toString() + "\\InprocServer32", "");
  }
  if (!path || path->empty()) {
    // The text names only the class-root key, although both keys were tried.
    return fail(REGDB_E_CLASSNOTREG, "The class " + clsid.toString() +
                                         " is not registered (no server under " +
                                         inprocServerKey(clsid) + ").");
  }
  return createInstanceFromServer(*path, clsid, iid, object);
}

HRESULT createInstance(REFCLSID clsid, REFIID iid, void** object) {
  // Opens the default registry again on each call.
  return createInstance(registry::Registry::openDefault(), clsid, iid, object);
}

HRESULT registerServer(const std::string& libraryPath) {
  DllRegisterServerFn* fn = nullptr;
  HRESULT hr = entryPoint(libraryPath, "DllRegisterServer", &fn);
  // The server's own result is returned as it is.
  return failed(hr) ? hr : fn();
}

HRESULT unregisterServer(const std::string& libraryPath) {
  DllUnregisterServerFn* fn = nullptr;
  HRESULT hr = entryPoint(libraryPath, "DllUnregisterServer", &fn);
  return failed(hr) ? hr : fn();
}

void freeUnusedLibraries() {
  std::lock_guard lock(g_mutex);
  // erase returns the next iterator, so removing the current entry does not skip its neighbour. A
  // library that exports no DllCanUnloadNow, or answers anything but S_OK (S_FALSE too), stays
  // loaded.
  for (auto it = g_libraries.begin(); it != g_libraries.end();) {
    auto* canUnload = reinterpret_cast<DllCanUnloadNowFn*>(dlsym(it->second, "DllCanUnloadNow"));
    if (canUnload && canUnload() == S_OK) {
      dlclose(it->second);
      it = g_libraries.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<std::string> libraryPathOf(const void* address) {
  Dl_info info{};
  // Gives nothing when the address lies in no loaded object or the object has no file name.
  if (!dladdr(address, &info) || !info.dli_fname) return std::nullopt;
  return std::string(info.dli_fname);
}

}  // namespace platform::com
