// A separate process that marks a file as in use, as a running report does,
// until the object ends (for tests of the in-use lock and of the clean-up
// that must respect it).
#pragma once

#include <string>

#include "platform/paths/file_in_use.h"
#include "tests/platform/recordengine/child_process.h"

namespace testing_support {

class InUseHolder {
 public:
  explicit InUseHolder(const std::string& path)
      : m_child([path](vexo::testsupport::Child& self) {
          platform::paths::InUseLock lock(path);
          self.send(lock.held() ? 'y' : 'n');
          self.receive();  // holds the lock until the test lets go
          return 0;
        }) {
    m_holding = m_child.receive() == 'y';
  }
  ~InUseHolder() { end(); }

  // The process took the lock.
  bool holding() const { return m_holding; }
  // Ends the process (and so its lock).
  void end() {
    if (m_ended) return;
    m_child.send('x');
    m_child.reap();
    m_ended = true;
  }

 private:
  vexo::testsupport::Child m_child;
  bool m_holding = false;
  bool m_ended = false;
};

}  // namespace testing_support
