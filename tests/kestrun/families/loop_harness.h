// What the family loop fixtures share: the print engine's row as cells, an
// output side that keeps each row printed directly, and a loop run whose
// window records its progress lines and answers as the test sets it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/setup/run_state.h"

namespace kestrun::families::testing {

// A row by column and line.
using Cells = std::map<std::pair<int, int>, std::string>;

// The cell of a row ("" when it has none).
inline std::string CellOf(const Cells& row, int column, int line = 1) {
  auto it = row.find({column, line});
  return it == row.end() ? std::string() : it->second;
}

// The output side of the print engine's row: each row printed directly is kept.
class PrintedRowsOutput : public LoopOutput {
 public:
  explicit PrintedRowsOutput(const Cells& row) : m_row(row) {}
  void StartDirectRow() override {}
  std::string RowCell(int column, int line) override { return CellOf(m_row, column, line); }
  void PrintDirectRow() override { Printed.push_back(m_row); }
  void AddPercentBase(int, std::int64_t) override {}
  void CloseTextOutput() override { ++Closed; }

  std::vector<Cells> Printed;
  int Closed = 0;

 private:
  const Cells& m_row;
};

// The loop state and the window of a loop run, with what the window was told.
class LoopHarness {
 public:
  // Runs `runLoop(run)` with the cells the data sources write going to
  // `row`; the window terminates once the run failed or after `stopAfter`
  // pumps (-1: never).
  template <typename Loop>
  void RunLoop(setup::RunState& state, LoopOutput& output, Cells& row, int stopAfter, Loop&& runLoop) {
    state.Sources.WriteRowCell = [&row](int column, int line, const std::string& text) {
      row[{column, line}] = text;
    };
    window.SetProgress = [this](const std::string& text) { Progress.push_back(text); };
    window.Pump = [this] { ++Pumps; };
    window.Terminating = [this, stopAfter] { return Failed || (stopAfter >= 0 && Pumps >= stopAfter); };
    window.Fail = [this](RunFailure) { Failed = true; };
    LoopRun run{state, loop, output};
    runLoop(run);
    state.Sources.WriteRowCell = nullptr;
  }

  LoopState loop;
  RunWindow window;
  std::vector<std::string> Progress;
  int Pumps = 0;
  bool Failed = false;
};

}  // namespace kestrun::families::testing
