// The case manager report's text file: an append goes into the file itself
// under the file's writers' lock, and is refused at once while another
// writer holds that lock.
#include "vexos/casemanager/line_writers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "platform/paths/files.h"
#include "tests/platform/own_notes.h"
#include "tests/platform/temp_folder.h"

namespace vexo::casemanager {
namespace {

using testing_support::TempFolder;

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_ino;
}

TEST(TextFileWriter, AnAppendAddsToTheFileItselfUnderItsLock) {
  testing_support::OwnNotes notes;
  TempFolder dir;
  const std::string file = dir.write("cases.txt", "earlier\r\n");
  const ino_t inode = InodeOf(file);
  {
    platform::paths::WriteLock other(file);
    ASSERT_TRUE(other.locked()) << other.error();
    try {
      TextFileWriter refused(file, true, platform::text::TextEncoding::Windows1252);
      ADD_FAILURE() << "an append went on while another writer held the file";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("is being written by another report run"), std::string::npos) << e.what();
    }
  }
  TextFileWriter writer(file, true, platform::text::TextEncoding::Windows1252);
  double y = 0;
  writer.write(0, 0, y, "this run");
  {
    // Held from the open to the close.
    platform::paths::WriteLock meanwhile(file, platform::paths::WriteLock::Wait::No);
    EXPECT_TRUE(meanwhile.busy());
  }
  writer.close();
  EXPECT_EQ(TempFolder::read(file), "earlier\r\nthis run\r\n");
  EXPECT_EQ(InodeOf(file), inode);
  platform::paths::WriteLock after(file, platform::paths::WriteLock::Wait::No);
  EXPECT_TRUE(after.locked());
}

}  // namespace
}  // namespace vexo::casemanager
