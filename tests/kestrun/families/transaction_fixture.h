// A small office for the transaction loop tests: the clients, cases and
// employees of the data-source fixture, fee and billing records written by
// the test, report fields laid out as report set-up leaves them and the
// set-up steps of a transactions run; stand-ins for the print engine's row,
// the output side and the window record what the loops hand them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kestrun/families/default_stages.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/families/transaction_frame.h"
#include "kestrun/families/transaction_loops.h"
#include "kestrun/setup/allocation_setup.h"
#include "kestrun/setup/column_setup.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/report_setup.h"
#include "kestrun/setup/runtime_fields.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/transaction_keys.h"
#include "kestrun/setup/work_files.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/families/financial_fixture.h"
#include "tests/kestrun/families/loop_harness.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::families::testing {

using TxCells = Cells;

// The print engine's row and lookups, as cells and marked texts.
class FakeTransactionRows : public TransactionRowOutput {
 public:
  void StartLoop() override { ++Starts; }
  void ClearRow() override { Row.clear(); }
  void SetCell(int column, int line, const std::string& text) override { Row[{column, line}] = text; }
  void WrapIntoColumn(const std::string& text, int column, int firstLine, int) override {
    Row[{column, firstLine}] = setup::TrimmedRight(text);
  }
  void TrimRowLines() override {}
  std::string GroupDescription(const std::string& key) override { return "group " + key; }
  std::string TransactionDescription(const std::string& sequence) override {
    return "description " + setup::Trimmed(sequence);
  }
  std::string TableRate(const std::string& employee, const std::string& group, const std::string& caseRate,
                        const std::string& classCode, const std::string& department) override {
    RateKeys.push_back("[" + employee + "|" + group + "|" + caseRate + "|" + classCode + "|" + department + "]");
    return "       12500";
  }
  void FinishTransactionReport(LoopState& loop) override {
    ++Finished;
    CountAtFinish = loop.RecordsCounted;
  }
  void AbandonOutput() override { ++Abandoned; }

  TxCells Row;
  std::vector<std::string> RateKeys;
  int Starts = 0;
  int Finished = 0;
  int Abandoned = 0;
  int CountAtFinish = -1;
};

class FakeTransactionOutput : public PrintedRowsOutput {
 public:
  explicit FakeTransactionOutput(FakeTransactionRows& rows) : PrintedRowsOutput(rows.Row) {}
  void FinishClientCaseReport(LoopState&) override { ++WrongFinisher; }

  int WrongFinisher = 0;
};

class TransactionOffice : public LoopHarness {
 public:
  explicit TransactionOffice(int subtype) : fees(ReportFamily::Transactions) {
    State().Comm.ReportSubtype = subtype;
    // Transactions reports take invoice balances over every date.
    State().Line.WorkDateLimit = "999999";
    // The data-source fixture's employees with classes and departments.
    using R = demo_office::RecordBuilder;
    office().Write("YEmpl.qf", {[](R& r) {
                                  r.Text("Code", "JRS").Text("FullName", "John           Smith");
                                  r.At(47, "LIPA");
                                },
                                [](R& r) {
                                  r.Text("Code", "AMK").Text("FullName", "Alice          Kent");
                                  r.At(47, "PRAS");
                                }});
  }

  setup::RunState& State() { return *fees.office.state; }
  setup::testing::SourceOffice& office() { return fees.office; }

  // A field at its print column (0: range only) as report set-up leaves it.
  int Field(const std::string& code, int column, int lines = 1) {
    const int index = office().AddField(code, column);
    setup::TVEXODat& field = office().Field(index);
    field.Lines = lines;
    int mask = 0;
    setup::SetValueKind(State(), index, mask);
    setup::ApplyHeadingAndWidth(State(), index, setup::CataloguePlace(State(), code), mask);
    if (column >= 1) {
      auto& width = State().Setup.ColumnWidths.at(static_cast<std::size_t>(column - 1));
      width = std::max(width, std::max(field.Width, 8));
    }
    State().Setup.MaxLines = std::max(State().Setup.MaxLines, lines);
    return index;
  }
  void Range(int index, char kind, const std::string& from, const std::string& to) {
    office().Range(index, kind, from, to);
  }
  void NumericRange(int index, char kind, std::int64_t from, std::int64_t to) {
    office().NumericRange(index, kind, from, to);
  }

  // The set-up steps of a transactions run, in the processor's order.
  void SetUp(bool sorted = false) {
    setup::RunState& s = State();
    const bool fee = s.Comm.ReportSubtype <= 3;
    if (sorted) s.Setup.AnySortOption = true;
    setup::CountFieldsBySource(s);
    setup::OpenSourceFile(s, fee ? 10 : 11);
    setup::AddRunTimeRecordFields(s, DefaultSetupStages());
    setup::OpenFieldSources(s);
    if (fee) {
      setup::OpenHistoryFeeFile(s);
      setup::PrepareFeeTransactionKeys(s);
    } else {
      setup::OpenHistoryBillingFile(s);
      setup::PrepareBillingTransactionKeys(s);
    }
    setup::CreateWorkFiles(s);
    setup::PrepareDataSources(s);
  }

  // Runs the loop of the subtype; `stopAfter` pumps the window answers terminating.
  void Run(int stopAfter = -1) {
    const bool fee = State().Comm.ReportSubtype <= 3;
    RunLoop(State(), output, rows.Row, stopAfter, [this, fee](LoopRun& run) {
      if (fee) {
        RunFeeCostTrustLoop(run, rows, window);
      } else {
        RunBillingTransactionLoop(run, rows, window);
      }
    });
  }

  // Column `column` of every printed row, trimmed.
  std::vector<std::string> Column(int column, int line = 1) const {
    std::vector<std::string> cells;
    for (const TxCells& row : output.Printed) cells.push_back(setup::Trimmed(CellOf(row, column, line)));
    return cells;
  }

  // The sort work file's column of field `index` in key order, untrimmed.
  std::vector<std::string> WorkColumn(int index) {
    auto& files = State().Files;
    const setup::WorkColumn* column = State().Work.Layout.ColumnOfTag(index);
    std::vector<std::string> values;
    if (!column) return values;
    std::string buffer(static_cast<std::size_t>(State().Work.Layout.RecordLength), ' ');
    bool eof = false;
    files.BtrSetIndex(setup::kSortWorkSlot, 0);
    files.BtrGetFirst(setup::kSortWorkSlot, buffer, eof, false);
    while (!eof) {
      values.push_back(buffer.substr(static_cast<std::size_t>(column->Position - 1),
                                     static_cast<std::size_t>(column->Width)));
      files.BtrGetNext(setup::kSortWorkSlot, buffer, eof, false);
    }
    return values;
  }

  FinancialOffice fees;
  FakeTransactionRows rows;
  FakeTransactionOutput output{rows};
};

}  // namespace kestrun::families::testing
