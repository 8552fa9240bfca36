// Case address rows of a cases report.
#include "kestrun/output/case_address_rows.h"

#include <algorithm>
#include <stdexcept>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/output/lookup_records.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"

namespace kestrun::output {
namespace {

using vexo::common::padLeft;
using vexo::common::padRight;

using setup::sources::kCaseSlot;
using setup::sources::kCaseAddressSlot;

// The label field cells: A01-A10 at 1-10, B01 at 11, the Address Type at 12.
constexpr int kClientCodeCell = 1;
constexpr int kFirstNameCell = 2;
constexpr int kLastNameCell = 3;
constexpr int kCaseCodeCell = 11;
constexpr int kAddressTypeCell = 12;

// A case address record read through the case address file's layout.
struct AddressRecord {
  std::string Code;  // client code (7) and case code (7)
  char Type = ' ';
  CaseAddressRecord Texts;
};

std::string field(const std::string& record, const char* name) {
  const vexo::common::LayoutField* f =
      vexo::common::FindLayoutField(vexo::common::FileKindAt(vexo::common::kKindCaseAddress).FullLayout, name);
  if (!f) throw std::logic_error(std::string("The case address layout has no field ") + name + ".");
  if (static_cast<std::size_t>(f->End()) > record.size()) {
    throw std::runtime_error("A record of CaseAddr.qf is too short for its field " + std::string(name) + " (" +
                             std::to_string(record.size()) + " bytes).");
  }
  return record.substr(static_cast<std::size_t>(f->Position - 1), static_cast<std::size_t>(f->Width));
}

AddressRecord addressOf(const std::string& record) {
  AddressRecord a;
  a.Code = field(record, "Code");
  a.Type = field(record, "AddressType").front();
  a.Texts = CaseAddressRecord{field(record, "FullName"), field(record, "SecondNameLine"), field(record, "AddLine1"),
                              field(record, "AddLine2"),  field(record, "City"),           field(record, "StateZip"),
                              field(record, "Phone1"),    field(record, "Phone2")};
  return a;
}

// The address text of client field number n (4-10).
const std::string& textOfField(const CaseAddressRecord& a, int n) {
  switch (n) {
    case 4: return a.SecondNameLine;
    case 5: return a.AddLine1;
    case 6: return a.AddLine2;
    case 7: return a.City;
    case 8: return a.StateZip;
    case 9: return a.Phone1;
    default: return a.Phone2;
  }
}

// The kind of pass an address of type `type` belongs to.
char kindOfType(char type) { return type == 'X' ? 'A' : 'H'; }

const setup::CellPosition& labelCell(const PrintContext& ctx, int n) { return ctx.LabelFields.Field(n); }
bool printed(const setup::CellPosition& cell) { return cell.Column >= 1 && cell.Line >= 1; }

std::string* cellOf(PrintContext& ctx, int n) {
  const setup::CellPosition& cell = labelCell(ctx, n);
  return printed(cell) ? &ctx.RowBuffer.at(cell.Column, cell.Line) : nullptr;
}

// Puts `text`, cut to its column's width, into label field cell n.
void fill(PrintContext& ctx, int n, const std::string& text) {
  const setup::CellPosition& cell = labelCell(ctx, n);
  if (!printed(cell)) return;
  const auto width = static_cast<std::size_t>(std::max(ctx.ColumnWidth(cell.Column), 0));
  ctx.RowBuffer.at(cell.Column, cell.Line) = text.substr(0, width);
}

void setTypeCell(PrintContext& ctx, char kind) { fill(ctx, kAddressTypeCell, std::string(1, kind)); }

// The client and case code of the row: the code cells (first 7 characters)
// where they are printed and not blanked, else the case the loop stands on
// while it prints as it reads, else the codes of the last address row.
void rowCodes(PrintContext& ctx, const CaseAddressState& rows, std::string& client, std::string& caseCode) {
  auto code = [&](int n) {
    const std::string* cell = cellOf(ctx, n);
    return cell ? setup::Trimmed(setup::CopyOf(*cell, 1, 7)) : std::string();
  };
  client = code(kClientCodeCell);
  caseCode = code(kCaseCodeCell);
  std::optional<std::string> record;
  if (!ctx.RowsFromWorkFile) record = CurrentRecord(ctx.Run, kCaseSlot);
  if (client.empty()) client = record ? setup::Trimmed(Chars(*record, 5, 7)) : rows.LastAddressClient;
  if (caseCode.empty()) caseCode = record ? setup::Trimmed(Chars(*record, 12, 7)) : rows.LastAddressCase;
}

// The address fields of the report's ranges (A04-A10 with an include or
// exclude range) against the address.
bool addressRangesPass(const PrintContext& ctx, const CaseAddressRecord& a) {
  const setup::ReportSetup& s = ctx.Setup();
  for (int i = 0; i <= s.LastFieldIndex && i < setup::kRunFieldCount; ++i) {
    const setup::TVEXODat& f = s.RunFields.at(static_cast<std::size_t>(i));
    if (f.Code.size() != 3 || f.Code[0] != 'A' || f.FieldNumber < 4 || f.FieldNumber > 10) continue;
    if (!setup::HasSimpleRange(s, i)) continue;
    if (!setup::TextRangePasses(s, i, textOfField(a, f.FieldNumber))) return false;
  }
  return true;
}

void fillRow(PrintContext& ctx, CaseAddressState& rows, const AddressRecord& record) {
  const CaseAddressRecord& a = record.Texts;
  if (printed(labelCell(ctx, kLastNameCell))) {
    fill(ctx, kLastNameCell, a.FullName);
    // The full name stands for the whole name: no first name of the client beside it.
    if (printed(labelCell(ctx, kFirstNameCell))) fill(ctx, kFirstNameCell, "");
  } else {
    fill(ctx, kFirstNameCell, a.FullName);
  }
  const std::string client = setup::Trimmed(record.Code.substr(0, 7));
  const std::string caseCode = setup::Trimmed(record.Code.substr(7, 7));
  // The codes print once per case when the client's own address came first.
  if (ctx.Run.Sources.Labels.Client && !ctx.Run.Line.DelimitedExport && client == rows.LastAddressClient &&
      caseCode == rows.LastAddressCase) {
    fill(ctx, kClientCodeCell, "");
    fill(ctx, kCaseCodeCell, "");
  }
  for (int n = 4; n <= 10; ++n) fill(ctx, n, textOfField(a, n));
  rows.LastAddressClient = client;
  rows.LastAddressCase = caseCode;
}

vexo::common::TQCFileStructure& caseAddressFile(setup::RunState& state) {
  setup::OpenSourceFile(state, vexo::common::kProductCaseAddress, true);
  auto structure = state.Files.Structure(kCaseAddressSlot);
  if (!structure) throw std::runtime_error("The case address file CaseAddr.qf has no record structure.");
  return *structure;
}

}  // namespace

int AddressPassCount(const PrintContext& ctx) {
  const setup::LabelAddressTypes& kinds = ctx.Run.Sources.Labels;
  const int count = (kinds.Client ? 1 : 0) + (kinds.Statement ? 1 : 0) + (kinds.Alternate ? 1 : 0) +
                    (kinds.Home ? 1 : 0);
  return kinds.AddressTypePresent ? std::max(count, 1) : 1;
}

char AddressKindOfPass(const PrintContext& ctx, int pass) {
  const setup::LabelAddressTypes& kinds = ctx.Run.Sources.Labels;
  if (!kinds.AddressTypePresent) return 'C';
  int seen = 0;
  for (const auto& [wanted, letter] : {std::pair{kinds.Client, 'C'}, std::pair{kinds.Statement, 'S'},
                                       std::pair{kinds.Alternate, 'A'}, std::pair{kinds.Home, 'H'}}) {
    if (wanted && ++seen == pass) return letter;
  }
  return 'C';
}

void SelectAddressForPass(PrintContext& ctx, CaseAddressState& rows, int pass, AddressState& address) {
  address = AddressState{};
  const char kind = AddressKindOfPass(ctx, pass);
  rows.PassKind = kind;
  if (kind != 'C') {
    ctx.AddressIsClient = false;
    FillCaseAddressRow(ctx, rows, kind, address);
    return;
  }
  address.Printable = true;
  ctx.AddressIsClient = true;
  ctx.CurrentAddress.reset();
  setTypeCell(ctx, 'C');
  // The case address passes that follow find their case by these codes.
  if (ctx.Run.Sources.Labels.CaseAddresses()) rowCodes(ctx, rows, rows.LastAddressClient, rows.LastAddressCase);
}

void FillCaseAddressRow(PrintContext& ctx, CaseAddressState& rows, char kind, AddressState& address) {
  address.Printable = false;
  address.Skip = false;
  ctx.CurrentAddress.reset();
  setTypeCell(ctx, kind);

  std::string client;
  std::string caseCode;
  rowCodes(ctx, rows, client, caseCode);
  const std::string key = padRight(client, 7) + padLeft(caseCode, 7) + (kind == 'S' ? "S" : "X");
  const std::string caseKey = key.substr(0, 14);

  setup::RunState& state = ctx.Run;
  vexo::common::TQCFileStructure& file = caseAddressFile(state);
  if (!file.FindRecord(state.Files, key, vexo::common::find_mode::kGreaterOrEqual)) {
    address.More = false;
    return;
  }
  AddressRecord record = addressOf(file.GetBuffer());
  if (record.Code != caseKey || (kind == 'S' ? record.Type != 'S' : record.Type <= 'S')) {
    address.More = false;
    return;
  }
  if (kind != 'S') {
    address.More = true;
    for (int step = 0; step < address.Counter; ++step) {
      file.GetNext(state.Files);
      if (file.GetEof()) {
        address.More = false;
        return;
      }
      record = addressOf(file.GetBuffer());
      if (record.Code != caseKey) {
        address.More = false;
        return;
      }
    }
    setTypeCell(ctx, kindOfType(record.Type));
    // Each address belongs to the pass of its own kind, so a report that
    // wants both A and H prints every address once.
    if (kindOfType(record.Type) != kind) {
      address.Skip = true;
      rows.LastAddressClient = setup::Trimmed(record.Code.substr(0, 7));
      rows.LastAddressCase = setup::Trimmed(record.Code.substr(7, 7));
      return;
    }
  }
  if (!addressRangesPass(ctx, record.Texts)) {
    address.Skip = true;
    return;
  }
  address.Printable = true;
  fillRow(ctx, rows, record);
  ctx.CurrentAddress = record.Texts;
}

bool NextCaseAddress(PrintContext& ctx, CaseAddressState& rows, AddressState& address) {
  if (!address.More || (!address.Printable && !address.Skip)) return false;
  ++address.Counter;
  FillCaseAddressRow(ctx, rows, rows.PassKind, address);
  return address.Printable || address.Skip;
}

}  // namespace kestrun::output
