// The line of a file's writers across real processes: a writer preempted
// while it gives the turn on must not leave the line unable to pass over a
// writer that died waiting. The writer is stopped (SIGSTOP) at the marked
// point right after the turn has moved on, the next writer writes and gives
// the turn on meanwhile, and the one after that has died waiting.
#include "platform/recordengine/writer_turns.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/platform/recordengine/child_process.h"
#include "tests/support/eventually.h"

namespace platform::recordengine {
namespace {

using vexo::testsupport::Child;
using vexo::testsupport::Eventually;

// A waiter whose wait ran out though no writer wrote would wait this long:
// far longer than passing over a dead writer takes on a loaded machine.
constexpr int kLongWaitMs = 20'000;

// The process's state letter in /proc ('T' when stopped).
char stateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 ? text[close + 2] : '?';
}

// A file of this test's own: no other writer of the machine shares its line.
struct TestFile {
  dev_t dev = static_cast<dev_t>(0x7e57'0000u + (static_cast<unsigned>(::getpid()) & 0xffffu));
  ino_t ino = static_cast<ino_t>(::time(nullptr));
};

TEST(WriterTurns, AWriterStoppedAsItGivesTheTurnOnLeavesADeadWaiterToBePassedOver) {
  const TestFile file;

  // The first writer holds the turn; told to, it gives it on and stops just
  // after the turn has moved on.
  Child first([&](Child& me) {
    setTurnGivenHook([] { ::raise(SIGSTOP); });
    WriterTurn turn;
    if (!turn.take(file.dev, file.ino, kLongWaitMs)) return 1;
    me.send('h');
    if (me.receive() != 'g') return 2;
    turn.pass();
    me.send('p');
    return 0;
  });
  ASSERT_EQ(first.receive(), 'h');

  // The second waits behind it, writes once its turn comes and gives it on.
  Child second([&](Child& me) {
    WriterTurn turn;
    if (!turn.take(file.dev, file.ino, kLongWaitMs)) return 1;
    turn.pass();
    me.send('p');
    return 0;
  });
  ASSERT_TRUE(Eventually([&] { return turnsQueued(file.dev, file.ino) == 2; }));

  // The third waits behind the second and dies waiting.
  Child third([&](Child&) {
    WriterTurn turn;
    turn.take(file.dev, file.ino, kLongWaitMs);
    return 0;
  });
  ASSERT_TRUE(Eventually([&] { return turnsQueued(file.dev, file.ino) == 3; }));
  third.killNow();
  third.reap();

  // The first gives the turn on and is stopped halfway; the second writes
  // and gives the turn on to the dead one meanwhile.
  first.send('g');
  ASSERT_TRUE(Eventually([&] { return stateOf(first.pid()) == 'T'; }));
  ASSERT_EQ(second.receive(), 'p');
  EXPECT_EQ(second.reap(), 0);
  // The first goes on and ends its giving on.
  ::kill(first.pid(), SIGCONT);
  ASSERT_EQ(first.receive(), 'p');
  EXPECT_EQ(first.reap(), 0);

  // Nobody writes now: a new writer passes over the dead one and writes.
  WriterTurn fourth;
  EXPECT_TRUE(fourth.take(file.dev, file.ino, kLongWaitMs)) << "the line waited for a writer that died waiting";
  fourth.pass();
  EXPECT_EQ(turnsQueued(file.dev, file.ino), 0u);
}

}  // namespace
}  // namespace platform::recordengine
