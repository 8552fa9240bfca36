// The PostgreSQL client library is loaded by the first server call, never at
// start: an office on files does not pay for loading it and its dependencies.
#include <gtest/gtest.h>
#include <link.h>
#include <libpq-fe.h>

#include <cstring>

namespace platform::recordengine {
namespace {

bool clientLibraryLoaded() {
  bool found = false;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "libpq.so") != nullptr) {
          *static_cast<bool*>(data) = true;
        }
        return 0;
      },
      &found);
  return found;
}

TEST(ClientLibraryOnDemand, LoadedByTheFirstServerCallOnly) {
  EXPECT_FALSE(clientLibraryLoaded());
  // A socket folder that does not exist: no server answers, and none is started.
  const PGPing ping = ::PQping("host=/nonexistent/vexo-socket-folder connect_timeout=1");
  EXPECT_NE(ping, PQPING_OK);
  EXPECT_TRUE(clientLibraryLoaded());
}

}  // namespace
}  // namespace platform::recordengine
