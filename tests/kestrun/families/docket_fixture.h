// A small docket calendar office for the docket loop tests: calendar entries
// written through the record engine, a run state set up as the processor's
// set-up leaves it for a docket report, and stand-ins for the print engine's
// row, the output side and the window that record what the loop hands them.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/date.h"
#include "kestrun/families/docket_loop.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/setup/column_setup.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/work_files.h"
#include "tests/kestrun/families/loop_harness.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::families::testing {

// One calendar record.
struct Entry {
  std::string Client = "1001";
  std::string Case = "7";
  std::string Atty;
  vexo::common::Date Date{2024, 5, 6};
  std::string Time = "0930";
  std::string Prefix;
  std::string Count = "1";
  std::string Item = "HR";
  std::string Description;
};

// The row of the print engine, as cells.
class FakeRows : public DocketRowOutput {
 public:
  void StartLoop() override { ++Starts; }
  void ClearRow() override { Row.clear(); }
  void SetCell(int column, int line, const std::string& text) override { Row[{column, line}] = text; }
  void WrapIntoColumn(const std::string& text, int column, int firstLine, int /*lines*/) override {
    Row[{column, firstLine}] = "wrapped:" + setup::TrimmedRight(text);
  }
  void TrimRowLines() override { ++Trims; }

  Cells Row;
  int Starts = 0;
  int Trims = 0;
};

// The output side: each printed row, and the end of the report.
class FakeOutput : public PrintedRowsOutput {
 public:
  explicit FakeOutput(FakeRows& rows) : PrintedRowsOutput(rows.Row) {}
  void FinishClientCaseReport(LoopState& loop) override {
    ++Finished;
    CountAtFinish = loop.RecordsCounted;
    BlankBeforeCount = loop.BlankBeforeCount;
    DirectPdfLeftClosed = loop.DirectPdfLeftClosed;
  }

  int Finished = 0;
  int CountAtFinish = -1;
  bool BlankBeforeCount = false;
  bool DirectPdfLeftClosed = false;
};

class DocketOffice : public LoopHarness {
 public:
  using R = demo_office::RecordBuilder;

  DocketOffice() : office(ReportFamily::DocketCalendar) {
    office.WriteSmallOffice();
    office.Write("YEmpl.qf", {employee("AAA", "Amy", "Adams", "P1", "LI"), employee("BBB", "Ben", "Brown", "A2", "PR"),
                              employee("CCC", "Cyd", "Clark", "P1", "LI"), employee("DDD", "Dan", "Drake", "A2", "TX")});
    office.Write("YTable.qf",
                 {table('M', "P1", "Partner"), table('M', "A2", "Associate"), table('D', "LI", "Litigation"),
                  table('D', "PR", "Probate"), table('I', "HR", "Hearing"), table('N', "TCW", "time charged")});
  }

  // The calendar file, one record per entry, in this physical order.
  void Calendar(const std::vector<Entry>& entries) {
    std::vector<setup::testing::Fill> fills;
    for (const Entry& e : entries) {
      fills.push_back([e](R& r) {
        r.Text("Client", e.Client).RightText("Case", e.Case).Text("Atty", e.Atty).FileDate("Date", e.Date);
        r.Text("Time", e.Time).Text("JoinPrefix", e.Prefix).RightText("JoinSuffix", e.Count);
        r.Text("ItemCode1", e.Item).Text("ItemDesc", e.Description);
      });
    }
    writeAll("Cal.qf", fills);
  }

  // A joined entry: one record per attendee.
  static std::vector<Entry> Join(Entry entry, const std::vector<std::string>& attendees) {
    std::vector<Entry> records;
    entry.Count = std::to_string(attendees.size());
    for (const std::string& atty : attendees) {
      entry.Atty = atty;
      records.push_back(entry);
    }
    return records;
  }

  int Field(const std::string& code, int column, int width = 0, int lines = 1) {
    const int index = office.AddField(code, column, 1, width);
    setup::TVEXODat& field = office.Field(index);
    field.Lines = lines;
    if (width > 0) field.RequestedWidth = width;
    if (code == "F01" || code == "F40") field.ValueKind = setup::kValueDate;
    if (code == "F02") field.ValueKind = setup::kValueTime;
    // Dates and times print in eight characters.
    if (column >= 1 && (code == "F01" || code == "F40" || code == "F02")) {
      auto& printWidth = state().Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1));
      printWidth = std::max(printWidth, 8);
    }
    return index;
  }

  // The set-up steps a docket run goes through before its loop.
  void SetUp() {
    setup::RunState& s = state();
    int lines = 1;
    for (const setup::TVEXODat& field : s.Setup.RunFields) {
      if (field.InUse()) lines = std::max(lines, field.Lines);
    }
    s.Setup.MaxLines = lines;
    setup::SizeDocketAttendees(s);
    setup::CountFieldsBySource(s);
    setup::OpenFieldSources(s);
    setup::CreateWorkFiles(s);
    setup::PrepareDataSources(s);
  }

  // Runs the loop; `stopAfter` pumps the window answers terminating.
  void Run(int stopAfter = -1) {
    RunLoop(state(), output, rows.Row, stopAfter,
            [this](LoopRun& run) { RunDocketLoop(run, rows, window); });
  }

  // The records of the sort work file in key order.
  std::vector<std::string> SortRecords() {
    setup::RunState& s = state();
    auto work = s.Files.Structure(setup::kSortWorkSlot);
    std::vector<std::string> records;
    work->GetFirst(s.Files);
    while (!work->GetEof()) {
      records.push_back(work->GetBuffer());
      work->GetNext(s.Files);
    }
    return records;
  }

  std::vector<std::string> Column(int column, int line = 1) const {
    std::vector<std::string> cells;
    for (const Cells& row : output.Printed) cells.push_back(setup::TrimmedRight(CellOf(row, column, line)));
    return cells;
  }

  setup::RunState& state() { return *office.state; }

  setup::testing::SourceOffice office;
  FakeRows rows;
  FakeOutput output{rows};

 private:
  static setup::testing::Fill employee(const char* code, const char* first, const char* last, const char* cls,
                                       const char* dept) {
    return [=](R& r) {
      r.Text("Code", code).Text("FullName", setup::FitLeft(first, 15) + last).Text("ClassCode", cls);
      r.Text("DeptCode", dept);
    };
  }
  static setup::testing::Fill table(char type, const char* code, const char* text) {
    return [=](R& r) { r.Text("TableType", std::string(1, type)).Text("Code", code).Text("Description", text); };
  }
  void writeAll(const char* name, const std::vector<setup::testing::Fill>& fills) {
    const auto& def = demo_office::DemoProductFile(name);
    const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
    demo_office::ProductFileWriter writer(office.Folder(), def);
    demo_office::RecordBuilder builder(*def.Format);
    for (const auto& fill : fills) {
      builder.Clear();
      fill(builder);
      writer.Insert(builder.Bytes());
    }
    writer.Close();
  }
};

}  // namespace kestrun::families::testing
