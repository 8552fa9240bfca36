// The ways another program changes a file between two reads of ours, for the
// tests of readers that keep what they read while the file stays the same.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

enum class Rewrite {
  RenamedOver,  // a new file moved over the old one (an atomic writer)
  InPlace,      // the same file emptied and written again (an editor), a second later
  Removed,
  ReplacedByFolder,
};

inline const char* RewriteName(Rewrite how) {
  switch (how) {
    case Rewrite::RenamedOver: return "renamed over";
    case Rewrite::InPlace: return "rewritten in place";
    case Rewrite::Removed: return "removed";
    case Rewrite::ReplacedByFolder: return "replaced by a folder";
  }
  return "?";
}

// Changes the file at `path` to hold `text` (or to be gone, or a folder).
inline void RewriteFile(const std::string& path, const std::string& text, Rewrite how) {
  namespace fs = std::filesystem;
  switch (how) {
    case Rewrite::RenamedOver: {
      const std::string fresh = path + ".new";
      std::ofstream(fresh, std::ios::binary) << text;
      fs::rename(fresh, path);
      break;
    }
    case Rewrite::InPlace: {
      const fs::file_time_type before = fs::last_write_time(path);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
      // Later than the first version even where the clock did not move on.
      fs::last_write_time(path, before + std::chrono::seconds(1));
      break;
    }
    case Rewrite::Removed:
      fs::remove(path);
      break;
    case Rewrite::ReplacedByFolder:
      fs::remove(path);
      fs::create_directories(path);
      break;
  }
}

}  // namespace testing_support
