// Class activation: a class id is registered with the path of the shared
// library that serves it (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, default
// value); creating the class loads that library and asks its exported class
// factory. Failures come back as result codes with the thread's error
// information set, so checkResult() gives a clear text.
#pragma once

#include <optional>
#include <string>

#include "platform/com/com.h"

namespace platform::registry {
class Registry;
}

namespace platform::com {

// The entry points a server library exports (extern "C").
using DllGetClassObjectFn = HRESULT(const GUID* clsid, const GUID* iid, void** object);
using DllCanUnloadNowFn = HRESULT();
using DllRegisterServerFn = HRESULT();
using DllUnregisterServerFn = HRESULT();

// "HKEY_CLASSES_ROOT\CLSID\{...}" and its "\InprocServer32" sub-key.
std::string classKey(const GUID& clsid);
std::string inprocServerKey(const GUID& clsid);

// Creates an object of the class registered in `registry` and returns its
// `iid` interface. REGDB_E_CLASSNOTREG when the class or its server path is
// not registered; CO_E_DLLNOTFOUND when the library cannot be loaded;
// CO_E_ERRORINDLL when it exports no class factory; otherwise the factory's result.
HRESULT createInstance(const registry::Registry& registry, REFCLSID clsid, REFIID iid,
                       void** object);
// The same with the process's registry file.
HRESULT createInstance(REFCLSID clsid, REFIID iid, void** object);
// Creates from a known server library, without the registry.
HRESULT createInstanceFromServer(const std::string& libraryPath, REFCLSID clsid, REFIID iid,
                                 void** object);

// Self-registration of a server library (like regsvr32): loads it and calls
// its DllRegisterServer or DllUnregisterServer.
HRESULT registerServer(const std::string& libraryPath);
HRESULT unregisterServer(const std::string& libraryPath);

// Unloads loaded server libraries whose DllCanUnloadNow answers S_OK.
void freeUnusedLibraries();

// In a server library: the path of the shared object that holds `address`
// (for writing its own registration).
std::optional<std::string> libraryPathOf(const void* address);

}  // namespace platform::com
