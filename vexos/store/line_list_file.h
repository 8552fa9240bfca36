// The manager's small list files (main-menu report list, e-mail recipients):
// one item per line, written with the product's "\r\n" line ends, read with
// either line end. Items stay Windows-1252 bytes.
#pragma once

#include <string>
#include <vector>

namespace vexo::store {

struct LineListRead {
  enum class Status { Ok, Missing, Failed };
  Status status = Status::Missing;
  std::vector<std::string> lines;  // without line ends; blank lines dropped
  std::string error;               // names the file and the reason when Failed
  bool ok() const { return status == Status::Ok; }
};

LineListRead ReadLineList(const std::string& path);

// Replaces the file with `lines`, all at once (a reader sees the old list or
// the new one). False with `error` naming the file and the reason.
bool WriteLineList(const std::string& path, const std::vector<std::string>& lines, std::string& error);

}  // namespace vexo::store
