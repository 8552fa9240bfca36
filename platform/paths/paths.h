// File names on Linux for a system that speaks in "\"-joined, case-blind
// Windows names: conversion, joining, case-insensitive lookup of existing
// files, and the check that a name from outside stays inside its folder.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::paths {

// --- Names -------------------------------------------------------------------

// Turns a "\"-joined name into a "/"-joined one: every backslash becomes a
// slash and runs of slashes collapse to one ("C:\\QC\\" -> "C:/QC/").
std::string fromWindows(std::string_view name);

// `folder` + "/" + `name` with exactly one slash between them; an empty side
// gives the other one unchanged. Leading slashes of `name` are dropped, so a
// name never replaces the folder. Neither side is converted or checked.
std::string join(std::string_view folder, std::string_view name);
template <typename... Rest>
std::string join(std::string_view folder, std::string_view name, const Rest&... rest) {
  return join(join(folder, name), rest...);
}

// The part after the last slash ("a/b.qf" -> "b.qf"; "b.qf" -> "b.qf").
std::string fileName(std::string_view path);
// The part before the last slash, without it ("a/b.qf" -> "a"; "/b" -> "/";
// "b.qf" -> "").
std::string parentFolder(std::string_view path);

// ASCII comparison without regard to case (bytes 0x80-0xFF compare as they are).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// The text with its ASCII capitals made small: two texts are equal to
// equalsIgnoreCase exactly when their folded forms are equal (a lookup key).
std::string foldCase(std::string_view text);

// --- Existing files, case-insensitively ---------------------------------------
//
// Every component of the path is matched without regard to case, from the
// first one that does not exist as spelt: "data/cmdata/master.dsc" finds
// "data/CMDATA/MASTER.DSC". A component spelt exactly wins; among several
// matches of different case the first in byte order wins, so the choice is
// stable. "." and ".." are taken as they stand.

// The path of the existing file or folder the name means; where the lookup
// runs out, the rest of the name as given (so a new file is created beside
// the folders that do exist, and an existing file is never doubled in
// another case).
std::string resolveCase(const std::string& path);
// The existing file or folder the name means, or nothing.
std::optional<std::string> findExisting(const std::string& path);

bool exists(const std::string& path);
bool isFolder(const std::string& path);
// What a look at `path` found within `limit`: a folder, something else (or
// nothing), or no answer (a mount whose server is gone blocks the look in
// the kernel; it is left to a thread of its own, and the caller goes on).
enum class FolderLook { Folder, NotFolder, NoAnswer };
FolderLook lookAtFolder(const std::string& path, std::chrono::milliseconds limit);
// True when `a` and `b` name one existing folder, however each is spelled
// (relative, with "..", a trailing slash, through a link): the same device
// and inode.
bool sameFolder(const std::string& a, const std::string& b);
// The names of a folder's entries, "." and ".." among them (none when it
// cannot be read).
std::vector<std::string> entryNames(const std::string& folder);

// --- Names from outside ---------------------------------------------------------
//
// Names that come from a run line, a Communication file, a stack record or a
// setting must not reach outside the folder they belong to: no absolute name,
// no drive letter, no ".." component, and no symbolic link that leads out of
// the folder (checked for the part of the path that exists).

struct Checked {
  std::string path;   // the resolved path inside the folder when ok()
  std::string error;  // why the name was refused (names the name and the folder)
  bool ok() const { return error.empty(); }
};

// `name` ("\" or "/"-joined, relative) inside `folder`, resolved case-insensitively.
Checked insideFolder(const std::string& folder, std::string_view name);
// The same check for a full path that should lie inside `folder`.
Checked checkInside(const std::string& folder, const std::string& path);

// --- Where things are ---------------------------------------------------------------

// The user's home folder: $HOME, else the user database's ("" when neither
// tells).
std::string homeFolder();
// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string configHome();
// The value of an environment variable; "" when it is unset.
std::string environment(const char* name);

// --- The running program ------------------------------------------------------------

// The folder of the running program's file, without a trailing slash ("" when
// it cannot be told).
std::string programFolder();

}  // namespace platform::paths
