// A work file of the record engine's own format as a run that ended without
// its clean-up (killed) leaves it: made by a child process, which then ends,
// so nothing holds it. For the tests of the clean-ups that take such files.
#pragma once

#include <cstdint>
#include <string>

#include "platform/recordengine/record_engine.h"
#include "tests/platform/recordengine/child_process.h"

namespace testing_support {

// True when the file was made and its maker has ended.
inline bool LeaveWorkFileOfAGoneRun(const std::string& path) {
  vexo::testsupport::Child maker([path](vexo::testsupport::Child&) {
    using namespace platform::recordengine;
    FileSpec spec;
    spec.recordLength = 16;
    spec.fileFlags = kFileFlagWorkFile;
    KeySegmentSpec key;
    key.position = 1;
    key.length = 4;
    key.flags = kKeyFlagDuplicates;
    spec.segments = {key};
    std::string bytes = encodeSpec(spec);
    std::string name = path;
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    PositionBlock block;
    return btrv(kOpCreate, block, bytes.data(), length, name.data(), static_cast<std::uint32_t>(name.size()), 0);
  });
  return maker.reap() == 0;
}

}  // namespace testing_support
