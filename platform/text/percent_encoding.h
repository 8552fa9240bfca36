// Percent-encoding of bytes for URIs (file URLs, mail links, a database
// server's location in a message).
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// Every byte except the unreserved characters of URIs (letters, digits,
// "-", ".", "_", "~") as "%XX" (upper-case hex). `keepSlash` leaves "/" as
// it is (for paths).
std::string percentEncoded(std::string_view bytes, bool keepSlash = false);

}  // namespace platform::text
