// Record files as a whole, of either engine: whether one exists, and a copy
// of one (a set made from its template, on a folder or a server).
#pragma once

#include <string>
#include <vector>

namespace platform::recordengine {

// Whether `path` names a record file: a file in a folder (what it holds shows
// at open), or a file of a server location.
bool recordFileExists(const std::string& path);

// The record files that the server location `location` (server_location.h)
// holds, by their table names (file names in lower case) in name order; none
// where nothing was ever created. Answers 0, or the status why the location
// could not be read (12 not reached, 94 login refused, ...; the reason in
// lastFailureReason()).
int serverRecordFiles(const std::string& location, std::vector<std::string>& names);

// Makes `target` a new record file with the layout and the records of
// the record file `source` (either engine's), the records in one transaction:
// the copy holds all of them or none. 59 when `target` exists: it is never
// replaced. Autoincrement keys keep their numbers.
int copyRecordFile(const std::string& source, const std::string& target);

}  // namespace platform::recordengine
