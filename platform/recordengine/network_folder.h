// Whether a folder lies on a network file system (NFS, SMB/CIFS and the
// like). The SQLite engine keeps its files in WAL mode, whose shared memory
// works only among processes of one machine: on a network share two machines
// would fail to see, or corrupt, each other's changes. It refuses such a
// folder (status kNetworkFolder); an office shared between machines names its
// database server instead.
#pragma once

#include <string>

namespace platform::recordengine {

namespace status {
// Ours: the SQLite engine refuses a folder on a network file system.
inline constexpr int kNetworkFolder = 1100;
}  // namespace status

// The name of the network file system `folder` lies on ("nfs", "cifs",
// "smb2", ...), or "" when it is local or cannot be told.
std::string networkFileSystemOf(const std::string& folder);

// The probe networkFileSystemOf asks (statfs unless replaced): tests stand
// in a network folder with it. nullptr puts statfs back.
using FileSystemProbe = std::string (*)(const std::string& folder);
void setFileSystemProbe(FileSystemProbe probe);

}  // namespace platform::recordengine
