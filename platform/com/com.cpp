// Result texts and GUID formatting.
#include "platform/com/com.h"

#include <cstdio>

namespace platform::com {

std::string resultText(HRESULT hr) {
  char buf[16];
  // The cast makes failure codes print as eight hex digits: E_FAIL gives "0x80004005".
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

std::string GUID::toString() const {
  char buf[40];
  // The 38 characters and the terminator fit the 40-byte buffer.
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(data1), unsigned{data2}, unsigned{data3}, unsigned{data4[0]},
                unsigned{data4[1]}, unsigned{data4[2]}, unsigned{data4[3]}, unsigned{data4[4]},
                unsigned{data4[5]}, unsigned{data4[6]}, unsigned{data4[7]});
  return buf;
}

}  // namespace platform::com
