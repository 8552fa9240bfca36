// The PDF writer's class registration as the report manager keeps it: where
// the registered server lies, and writing the whole registration for the
// copy of the writer in the program folder. The registry has one view here
// (no 32-/64-bit split), so every key is written and read once.
#pragma once

#include <string>

namespace platform::registry {
class Registry;
}

namespace vexo::store {

inline constexpr const char* kPdfWriterClassId = "{C08D629F-1C7A-45A7-87F6-5C483BA32121}";
inline constexpr const char* kPdfWriterTypeLibId = "{3D9C5168-E754-42BE-9816-7E12E9CF8BED}";
inline constexpr const char* kPdfWriterProgId = "VELLUMPRESS.PDFDocument";
// The writer's file in the program folder.
inline constexpr const char* kPdfWriterFile = "libvellumpress.so";

// Said when the registration cannot be written (the caller adds its
// support line).
inline constexpr const char* kPdfRegistryRightsText =
    "Quillcastor is unable to gain access to a portion of the Windows Registry that appears to require "
    "permissions or user rights that are currently not in place.  \r\rTo resolve this problem, find the "
    "program 'QCREGFIX' in your Quillcastor program folder, RIGHT-CLICK on it and select 'RUN AS "
    "ADMINISTRATOR'.  Select 'Yes' on the next window that appears and then click on 'Write VELLUM values "
    "to registry'.\r\rYou will not be able to use Quillcastor's PDF creation feature until this is "
    "accomplished.";

// True when the environment variable PROCESSOR_ARCHITEW6432 is set and not
// blank; it only colours the diagnostic text of ReadRegistryDefault.
bool IsWindows64();

// The server path for the program folder `folder`: the folder and the
// writer's file name. Paths have no short form here, and the class loader
// needs the real path.
std::string ShortDllPath(const std::string& folder);

// Reads a value (`valueName` "" = the key's default value) of `key` under
// HKEY_LOCAL_MACHINE into `result` (at most 511 characters, trimmed). When
// the key or value cannot be read, shows "An error was encountered: " with
// the diagnostic text and returns false.
bool ReadRegistryDefault(platform::registry::Registry& registry, const std::string& key,
                         const std::string& valueName, std::string& result);

// The registered server path of the PDF writer; false when it is not
// registered (the error box was shown) or the registry cannot be used.
bool GetRegisteredPdfDll(platform::registry::Registry& registry, std::string& result);

// Writes the whole registration for the writer in `programFolder` (ending
// in "/"). True when every write succeeded.
bool RegisterPdfWriter(platform::registry::Registry& registry, const std::string& programFolder);

}  // namespace vexo::store
