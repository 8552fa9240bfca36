/*
 * Tells whether a folder lies on a network file system by matching the statfs type of the folder
 * against a table of known network types. The probe is a function pointer held atomically, so a
 * test can swap it while other threads call networkFileSystemOf.
 */
#include "platform/recordengine/network_folder.h"

#include <sys/vfs.h>

#include <atomic>
#include <cstdint>
#include <iterator>

namespace platform::recordengine {
namespace {

struct NetworkType {
  uint64_t magic;  // statfs's f_type
  const char* name;
};

// The network file systems of Linux by their statfs magic numbers.
constexpr NetworkType kNetworkTypes[] = {
    {0x6969, "nfs"},          {0x517B, "smb"},         {0xFF534D42, "cifs"},  {0xFE534D42, "smb2"},
    {0x5346414F, "afs"},      {0x73757245, "coda"},    {0x564C, "ncp"},       {0x01021997, "9p"},
    {0x00C36400, "ceph"},     {0x0BD00BD0, "lustre"},  {0x47504653, "gpfs"},  {0x6B414653, "kafs"},
};

std::string statfsProbe(const std::string& folder) {
  struct statfs info;
  // An empty folder means the current one, and a failing statfs counts as local.
  if (::statfs(folder.empty() ? "." : folder.c_str(), &info) != 0) return {};
  // The value passes through uint32_t because f_type's width and sign differ between platforms, so
  // a high-bit type still matches its table entry.
  const auto type = static_cast<uint64_t>(static_cast<uint32_t>(info.f_type));
  for (const NetworkType& t : kNetworkTypes) {
    if (t.magic == type) return t.name;
  }
  return {};
}

std::atomic<FileSystemProbe> g_probe{&statfsProbe};

}  // namespace

std::string networkFileSystemOf(const std::string& folder) { return g_probe.load()(folder); }

void setFileSystemProbe(FileSystemProbe probe) { g_probe.store(probe ? probe : &statfsProbe); }

}  // namespace platform::recordengine
