// Where the server engine keeps a record file: a path whose folder is a
// server location (a libpq connection URI or service name) instead of a
// folder, and the table that holds the file.
//
//   "postgresql://db.example-law.com/office/YClient.qf"
//   "service=office/YClient.qf"       (the service in pg_service.conf)
//
// The location is everything before the path's last "/", the file name what
// follows it. Passwords never travel in a location: they come from libpq's
// password file (~/.pgpass) or the service file.
#pragma once

#include <string>

namespace platform::recordengine {

// True when `folder` (a data folder setting, or a path's folder) names a
// server rather than a folder: it starts with "postgresql://",
// "postgres://" or "service=".
bool isServerLocation(const std::string& folder);

struct ServerPath {
  std::string conninfo;  // the location, as libpq takes it
  std::string fileName;  // as the caller spelled it
};

// Splits `path` when its folder is a server location; false otherwise.
bool splitServerPath(const std::string& path, ServerPath& out);

// The table of a record file: the file name in lower case (file names match
// case-insensitively), of the letters a-z, digits and "_", ".", "-" only,
// 1 to 63 characters. False (out unchanged) for any other name: a name that
// comes from outside never reaches SQL except through this check.
bool tableNameFor(const std::string& fileName, std::string& out);

// The table name as a quoted SQL identifier (only for names tableNameFor made).
std::string quotedTable(const std::string& table);

// The location for messages and logs: host, port, database and service
// only; never a password or any other option it may carry.
std::string describeServer(const std::string& conninfo);

}  // namespace platform::recordengine
