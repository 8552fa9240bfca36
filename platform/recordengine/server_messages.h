// What libpq and the database server say, as the server engine passes it on:
// in one line, never naming the location's user or the password file, and
// libpq's notices on standard error only through here.
#pragma once

#include <string>

namespace platform::recordengine {

// libpq's or the server's message in one line: its lines joined, tabs and
// the server's severity word dropped.
std::string messageInOneLine(const std::string& message);

// What a failed connection attempt says: the server's own refusal (an
// unknown database or user, a refused login) as the server gave it, never
// naming `user` (the one libpq used) or the password file; any other
// failure means the server was not reached ("the database server cannot be
// reached: ..."). `why` alone, without that opening, in `bare`.
std::string connectFailureText(const std::string& message, const std::string& user, std::string* bare = nullptr);

// A notice of libpq's or the server's for the person running the program:
// one line on standard error after the program's name, every location in it
// shown as hideServerLocations shows it. The same text only once per process.
void reportServerNotice(const std::string& message);

// The notice processor each connection gets (PQsetNoticeProcessor), in
// place of libpq's own, which writes the raw text to standard error.
void serverNoticeProcessor(void* arg, const char* message);

}  // namespace platform::recordengine
