/*
 * Checks whether a record file exists on a server or in a folder, lists a server location's files,
 * and copies a record file into a new one inside one transaction.
 */
#include "platform/recordengine/whole_files.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/paths/paths.h"
#include "platform/recordengine/btrieve_call.h"
#include "platform/recordengine/server_file.h"
#include "platform/recordengine/server_location.h"

namespace platform::recordengine {

bool recordFileExists(const std::string& path) {
  ServerPath where;
  if (splitServerPath(path, where)) return ServerFile::exists(where);
  struct stat info;
  // Only a regular file counts: a folder, or a path that stat cannot reach, answers false.
  return ::stat(platform::paths::resolveCase(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int serverRecordFiles(const std::string& location, std::vector<std::string>& names) {
  return ServerFile::list(location, names);
}

int copyRecordFile(const std::string& source, const std::string& target) {
  BtrieveCall from;
  int st = from.open(source, {}, kModeReadOnly);
  if (st != status::kOk) return st;
  st = from.createLike(target, /*failIfExists=*/true);
  if (st != status::kOk) return st;
  BtrieveCall to;
  st = to.open(target);
  if (st != status::kOk) return st;
  uint32_t none = 0;
  // All records or none: the copy is seen whole or empty.
  st = to.execute(kOpBeginTransaction, nullptr, none);
  std::string record(static_cast<std::size_t>(from.recordLength()), '\0');
  to.setKeyNumber(-1);
  uint32_t length = static_cast<uint32_t>(record.size());
  int read = status::kOk;
  for (int op = kOpStepFirst; st == status::kOk && (read = from.execute(op, record.data(), length)) == status::kOk;
       op = kOpStepNext) {
    uint32_t size = length;
    st = to.execute(kOpInsert, record.data(), size);
    // Each read gets the whole buffer's size again, since execute may have changed length.
    length = static_cast<uint32_t>(record.size());
  }
  // The loop ends when a read fails. End-of-file is its normal end, any other read status becomes
  // the result, and an earlier write failure keeps its own status.
  if (st == status::kOk && read != status::kEndOfFile) st = read;
  if (st != status::kOk) {
    to.execute(kOpAbortTransaction, nullptr, none);
    return st;
  }
  return to.execute(kOpEndTransaction, nullptr, none);
}

}  // namespace platform::recordengine
