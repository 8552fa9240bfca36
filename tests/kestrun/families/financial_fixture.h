// A small office for the financial column tests: the clients, cases and
// employees of the data-source fixture, fee and billing records written by
// the test, and report fields laid out as report set-up leaves them (date
// ranges registered as period boundaries), prepared by the real set-up steps.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/qc_file_structure.h"
#include "kestrun/families/default_stages.h"
#include "kestrun/families/work_record_fold.h"
#include "kestrun/families/loop_output.h"
#include "kestrun/setup/allocation_setup.h"
#include "kestrun/setup/column_setup.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/financial_index.h"
#include "kestrun/setup/period_slots.h"
#include "kestrun/setup/periods.h"
#include "kestrun/setup/report_setup.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/runtime_fields.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/work_files.h"
#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/source_fixture.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace kestrun::families::testing {

using vexo::common::Date;

struct FeeItem {
  std::string Client = "1001";
  std::string Suffix = "7";
  char Type = 'F';
  char Sub = ' ';
  Date On{2024, 3, 15};
  std::int64_t ActHrs = 0, ActAmt = 0, BilHrs = 0, BilAmt = 0;
  std::string Invoice;  // blank: unbilled
  char Hndr = ' ';
  std::string Emp = "JRS";
  std::string BilEmp = "JRS";
  std::string Group = "01";
  std::vector<std::pair<int, std::string>> Raw;  // bytes written over the record (position from 1)
};

// Components: fee, direct cost, indirect cost, finance charge, sales tax, retainer.
using Parts = std::array<std::int64_t, 6>;
inline constexpr const char* kBillAmountNames[] = {"Fee", "DirCst", "IndCst", "FinChg", "SalesTax", "Ret"};

struct BillRecord {
  std::string Client = "1001";
  std::string Suffix = "7";
  char Type = 'B';
  Date On{2024, 3, 31};
  std::string Invoice;
  Parts Amounts{};
  char Phb = ' ';
};

// Records what the output side is handed.
class RecordingOutput : public LoopOutput {
 public:
  explicit RecordingOutput(setup::RunState& state) : m_state(state) {
    state.Sources.WriteRowCell = [this](int column, int line, const std::string& text) { Row[{column, line}] = text; };
  }
  ~RecordingOutput() override { m_state.Sources.WriteRowCell = nullptr; }
  void StartDirectRow() override { Row.clear(); }
  std::string RowCell(int column, int line) override {
    auto it = Row.find({column, line});
    return it == Row.end() ? std::string() : it->second;
  }
  void PrintDirectRow() override {}
  void AddPercentBase(int column, std::int64_t value) override { Bases[column] += value; }
  void FinishClientCaseReport(LoopState&) override {}
  void CloseTextOutput() override {}

  std::map<std::pair<int, int>, std::string> Row;
  std::map<int, std::int64_t> Bases;

 private:
  setup::RunState& m_state;
};

class FinancialOffice {
 public:
  explicit FinancialOffice(ReportFamily family) : office(family) {
    // Written once per test program (every write of a product file waits for
    // the disk), then copied.
    static const std::unique_ptr<setup::testing::SourceOffice> small = [] {
      auto made = std::make_unique<setup::testing::SourceOffice>(ReportFamily::Cases);
      made->WriteSmallOffice();
      return made;
    }();
    for (const auto& entry : std::filesystem::directory_iterator(small->Folder())) {
      std::filesystem::copy(entry.path(), office.Folder() + "/" + entry.path().filename().string(),
                            std::filesystem::copy_options::overwrite_existing);
    }
    if (family == ReportFamily::RevenueAllocation) {
      State().Comm.ReportSubtype = 1;
      State().Comm.AllocationKind = 4;
    }
  }

  setup::RunState& State() { return *office.state; }

  // `keys`: the file's own keys in place of the demo office's.
  void WriteFees(const std::vector<FeeItem>& items, bool history = false,
                 const std::vector<demo_office::KeyDef>* keys = nullptr) {
    write(history ? "HFee.qf" : "Fee.qf", keys, [&](auto& writer, auto& r) {
      long sequence = 1;
      for (const FeeItem& item : items) {
        r.Clear();
        r.Text("ClientCode", item.Client).RightText("CaseSuffix", item.Suffix).Text("TrType", std::string(1, item.Type));
        r.FileDate("TrDate", item.On).Text("SubType", std::string(1, item.Sub)).Text("ActEmp", item.Emp);
        r.FileDate("EntryDate", item.On).Text("HNDR", std::string(1, item.Hndr)).Text("GroupCode", item.Group);
        r.Packed("ActHrs", item.ActHrs).Packed("ActAmt", item.ActAmt).Text("BilEmp", item.BilEmp);
        r.Packed("BilHrs", item.BilHrs).Packed("BilAmt", item.BilAmt).RightText("Invoice", item.Invoice);
        r.Text("Sequence", std::to_string(sequence++));
        for (const auto& [position, bytes] : item.Raw) r.At(position, bytes);
        writer.Insert(r.Bytes());
      }
    });
  }
  void WriteBills(const std::vector<BillRecord>& records, bool history = false,
                  const std::vector<demo_office::KeyDef>* keys = nullptr) {
    write(history ? "HBill.qf" : "Bill.qf", keys, [&](auto& writer, auto& r) {
      for (const BillRecord& record : records) {
        r.Clear();
        r.Text("ClientCode", record.Client).RightText("CaseSuffix", record.Suffix);
        r.Text("TrType", std::string(1, record.Type)).FileDate("TrDate", record.On).FileDate("EntryDate", record.On);
        r.Text("PHB", std::string(1, record.Phb)).RightText("Invoice", record.Invoice);
        for (std::size_t k = 0; k < 6; ++k) r.Packed(kBillAmountNames[k], record.Amounts[k]);
        writer.Insert(r.Bytes());
      }
    });
  }

  // A text field (client, case, worker, group) at its print place.
  int TextField(const std::string& code, int column, int line = 1) {
    const int index = office.AddField(code, column, line);
    if (State().Line.FamilyLetter == ReportFamily::RevenueAllocation) {
      const int n = index >= 0 ? office.Field(index).FieldNumber : 0;
      if (code[0] == 'F' && n >= 20 && n <= 25) State().Setup.HasWorkerField = true;
      if (code == "F04" || code == "F05") State().Setup.HasGroupField = true;
    }
    return index;
  }

  // A cases amount column over [from, to] with its invoice basis (0
  // billed, 1 unbilled, 2 both).
  int CasesColumn(const std::string& code, int column, Date from, Date to, std::uint8_t basis = 2, int line = 1) {
    const int index = office.AddField(code, column, line);
    amount(index);
    setup::TVEXODat& field = office.Field(index);
    field.InvoiceBasis = basis;
    field.FinDateFrom = demo_office::FileDateText(from);
    field.FinDateTo = demo_office::FileDateText(to);
    setup::RegisterPeriodDate(State(), index, field.FinDateFrom, true);
    setup::RegisterPeriodDate(State(), index, field.FinDateTo, false);
    return index;
  }

  // A revenue allocation amount field: its transaction and billing date
  // ranges and, for payment fields, its payment date range.
  int AllocationColumn(const std::string& code, int column, Date transFrom, Date transTo, Date billFrom,
                       Date billTo, std::optional<std::pair<Date, Date>> pay = std::nullopt) {
    const int index = office.AddField(code, column, 1);
    amount(index);
    setup::TVEXODat& field = office.Field(index);
    field.TransDateFrom = demo_office::FileDateText(transFrom);
    field.TransDateTo = demo_office::FileDateText(transTo);
    setup::RegisterPeriodDate(State(), index, field.TransDateFrom, true);
    setup::RegisterPeriodDate(State(), index, field.TransDateTo, false);
    if (code == "X01" || code == "X02" || code == "X03" || code == "X30") {
      field.PayDateFrom = pay ? demo_office::FileDateText(pay->first) : "010101";
      field.PayDateTo = pay ? demo_office::FileDateText(pay->second) : "991231";
      setup::RegisterPaymentPeriodDate(State(), index, field.PayDateFrom, true);
      setup::RegisterPaymentPeriodDate(State(), index, field.PayDateTo, false);
    }
    field.BillDateFrom = demo_office::FileDateText(billFrom);
    field.BillDateTo = demo_office::FileDateText(billTo);
    setup::RegisterBillingPeriodDate(State(), field.BillDateFrom, true);
    setup::RegisterBillingPeriodDate(State(), field.BillDateTo, false);
    return index;
  }

  // The set-up after the fields: periods, the column index, the field
  // sources, the work files and the preparation with the period hooks.
  void Prepare(bool sorted = false) {
    setup::RunState& s = State();
    if (s.Line.FamilyLetter == ReportFamily::RevenueAllocation) {
      s.Setup.SubtotalOnly = true;
      setup::FirstLastBillingDates(s);
      setup::BuildPeriods(s);
      s.Comm.ClientCodeOnly = false;
    } else if (s.Periods.AnyBoundary) {
      setup::BuildPeriods(s);
    }
    if (s.Line.FamilyLetter == ReportFamily::Cases) setup::ParseFFields(s);
    if (sorted) s.Setup.AnySortOption = true;
    setup::AddRunTimeRecordFields(s, DefaultSetupStages());
    setup::OpenFieldSources(s);
    if (s.Line.FamilyLetter == ReportFamily::RevenueAllocation) {
      setup::OpenHistoryFile(s, setup::sources::kFeeHistorySlot, 1);
      setup::OpenHistoryFile(s, setup::sources::kBillHistorySlot, 1);
      s.Files.BtrSetIndex(setup::sources::kFeeFileSlot, 4);
      s.Files.BtrSetIndex(setup::sources::kFeeHistorySlot, 4);
    }
    setup::CreateWorkFiles(s);
    if (s.Line.FamilyLetter == ReportFamily::RevenueAllocation) {
      setup::PrepareAllocationFields(s, setup::PeriodSlotHooks());
      setup::ChooseAllocationKey(s);
    } else {
      setup::PrepareDataSources(s, setup::PeriodSlotHooks());
    }
    output = std::make_unique<RecordingOutput>(s);
  }

  LoopRun Run() { return LoopRun{State(), loop, *output}; }

  // Stands the case file (and the client file) on a case.
  void OnCase(const std::string& client, const std::string& suffix) {
    auto cases = State().Files.Structure(setup::sources::kCaseSlot);
    ASSERT_TRUE(cases);
    State().Files.BtrSetIndex(setup::sources::kCaseSlot, 1);
    ASSERT_TRUE(cases->FindRecord(State().Files, setup::FitLeft(client, 7) + setup::FitLeft(std::string(7 - suffix.size(), ' ') + suffix, 7), 0));
    loop.ByCase = true;
  }

  // The cell of a column in the row being printed, trimmed.
  std::string Cell(int index) {
    const setup::TVEXODat& field = office.Field(index);
    auto it = output->Row.find({field.PrintColumn, std::max(field.PrintLine, 1)});
    return it == output->Row.end() ? std::string("(none)") : setup::Trimmed(it->second);
  }
  std::int64_t Amount(int index) { return std::stoll(Cell(index)); }

  // The sort work file's records: each the texts of its fields by run-field
  // index (raw, untrimmed).
  std::vector<std::map<int, std::string>> WorkLines() {
    // The records a folded work file still holds in memory are written out,
    // as the end of the loop does.
    if (loop.Fold) loop.Fold->Flush(State());
    loop.Fold.reset();
    auto& files = State().Files;
    std::vector<std::map<int, std::string>> lines;
    std::string buffer(static_cast<std::size_t>(State().Work.Layout.RecordLength), ' ');
    bool eof = false;
    files.BtrSetIndex(setup::kSortWorkSlot, 0);
    files.BtrGetFirst(setup::kSortWorkSlot, buffer, eof, false);
    while (!eof) {
      std::map<int, std::string> line;
      for (const setup::WorkColumn& column : State().Work.Layout.Columns) {
        if (!setup::IsRunFieldTag(column.Tag) || line.count(column.Tag)) continue;
        line[column.Tag] = buffer.substr(static_cast<std::size_t>(column.Position - 1),
                                         static_cast<std::size_t>(column.Width));
      }
      lines.push_back(line);
      files.BtrGetNext(setup::kSortWorkSlot, buffer, eof, false);
    }
    return lines;
  }

  setup::testing::SourceOffice office;
  LoopState loop;
  std::unique_ptr<RecordingOutput> output;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi scoped{ui};

 private:
  // Value kind, value width and column width as report set-up gives them.
  void amount(int index) {
    int mask = 0;
    setup::SetValueKind(State(), index, mask);
    const std::string code = office.Field(index).Code;
    setup::ApplyHeadingAndWidth(State(), index, setup::CataloguePlace(State(), code), mask);
  }

  template <typename Fill>
  void write(const char* name, const std::vector<demo_office::KeyDef>* keys, Fill fill) {
    demo_office::ProductFileDef def = demo_office::DemoProductFile(name);
    if (keys) def.Keys = *keys;
    const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
    demo_office::ProductFileWriter writer(office.Folder(), def);
    demo_office::RecordBuilder builder(*def.Format);
    fill(writer, builder);
    writer.Close();
  }
};

}  // namespace kestrun::families::testing
