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
#include <vector>

namespace platform::recordengine {

// True when `folder` (a data folder setting, or a path's folder) names a
// server rather than a folder: it starts with "postgresql://",
// "postgres://" or "service=".
bool isServerLocation(const std::string& folder);

// True when a database name is one that libpq reads as a whole location
// where its caller asks it to expand the name (psql does): one holding "="
// or a URI.
bool namesALocation(const std::string& dbname);

// The items of one of libpq's lists ("db1,db2" hosts, "5432,5433" ports);
// none for an empty one.
std::vector<std::string> listItems(const std::string& list);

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

// The location for messages and logs, by its host, port and database
// ("postgresql://db.example-law.com:5433/office", or "host=db port=5433
// dbname=office" for one given as key/value pairs) or its service
// ("service=office") only: never a user, a password or any other option it
// may carry.
std::string describeServer(const std::string& conninfo);

// `text` with every server location in it (a path's folder or a location
// alone) shown as describeServer shows it, the file names after them kept:
// "File:  postgresql://clerk@db/office?options=-csearch_path%3Dsmith/Fee.qf"
// becomes "File:  postgresql://db/office/Fee.qf". A location is any form
// libpq takes: a URI, or key/value pairs beginning with one of libpq's
// keywords, read by libpq's rules (blanks around "=", values in single
// quotes with backslash escapes). libpq takes blanks and double quotes in a
// URI too: one is followed over a blank while the next word is plainly more
// of it ("&user=", "-csearch_path%3D..."), and known whole once this
// process connected with it. Text without a location comes back as it is.
std::string hideServerLocations(const std::string& text);

// Tells hideServerLocations of a location this process connects with.
void noteServerLocation(const std::string& conninfo);

}  // namespace platform::recordengine
