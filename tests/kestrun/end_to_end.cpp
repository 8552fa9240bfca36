/*
 * Helpers for the end-to-end report tests. They read an office's product files straight through
 * SQLite in read-only mode and work out the expected fee totals from the raw record bytes. They
 * also add reports, start the run tool as a child process and read its output back as lines.
 * QueryFile underlies CaseKeys and FeesOf2024ByClient, and ExpectClientFeeSubtotals checks the
 * printed subtotals against their sums. AskForColumnHeaders and CopyOffice rewrite an office's
 * files in place, so they must run before the run that reads those files.
 */
#include "tests/kestrun/end_to_end.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/run_files/prepared_definition.h"
#include "common/run_files/run_folder.h"
#include "platform/process/process.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vexos/store/record_text.h"

namespace kestrun::testing {
namespace {

// Binary mode keeps the file's bytes, line ends included, exactly as they are on disk.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// On an open or prepare failure this records a non-fatal test failure and returns no rows, so
// callers go on with empty results rather than stopping.
Rows QueryFile(const std::string& path, const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    // SQLite can hand back a handle even when opening fails, so it is closed on this path too.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
    sqlite3_close(db);
    return rows;
  }
  // The loop ends on the first step result that is not a row, whether that is the end of the
  // results or an error.
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      // Every column is read as a blob, so text and hex() results keep their exact bytes and
      // length; the byte count is taken after the blob call.
      const void* bytes = sqlite3_column_blob(statement, c);
      row.emplace_back(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

std::set<std::string> CaseKeys(const std::string& folder) {
  std::set<std::string> keys;
  // SQLite's substr is 1-based: this takes bytes 5 to 18 of each record, the 14-character
  // client-and-suffix key, and the set drops duplicates.
  for (const auto& r : QueryFile(folder + "/YCase.qf", "SELECT substr(data,5,14) FROM records")) keys.insert(r[0]);
  return keys;
}

// Each character but the last is taken as a decimal digit, and the last one is the sign. For
// example, "01234F" gives 1234 and "01234D" gives -1234. An empty string gives 0, because the loop
// never runs.
std::int64_t PackedHex(const std::string& hex) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i + 1 < hex.size(); ++i) value = value * 10 + (hex[i] - '0');
  return !hex.empty() && hex.back() == 'F' ? value : -value;
}

// The result refers to the field inside `d`, so callers can go on adjusting it. A non-allocation
// code that starts with 'F' also gets invoice status 2.
vexo::store::TFld& AmountOf2024(vexo::store::ReportDefinition& d, int slot, const std::string& code, int column,
                                bool allocation) {
  const vexo::store::DateValue jan1 = vexo::store::ToDateValue({2024, 1, 1});
  const vexo::store::DateValue dec31 = vexo::store::ToDateValue({2024, 12, 31});
  vexo::store::TFld& f = vexo::store::testing::GridField(d, slot, code, "N", column);
  f.TransFrom = jan1;
  f.TransTo = dec31;
  f.EffectiveWidth = 15;
  if (allocation) {
    f.BillFrom = jan1;
    f.BillTo = dec31;
  } else if (code[0] == 'F') {
    f.InvoiceStatus = 2;
  }
  return f;
}

int AddReport(vexo::store::ReportFamily family, const std::string& name, vexo::store::ReportDefinition definition,
              int type, const std::string& folder) {
  return vexo::store::testing::SaveNewReport(family, {folder, VEXO_BIN_DIR, demo_office::kDemoWorkstationId}, name,
                                             std::move(definition), type);
}

std::vector<std::pair<std::string, std::string>> RunEnvironment(const std::string& registry) {
  return {{"VEXO_REGISTRY", registry},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"VEXO_VIEWER_PROGRAM", "none"},
          {"VEXO_PDF_READER_PROGRAM", "none"}};
}

// The old output is removed first, so the lines read back afterwards can only come from this run.
// "--work-date 441231" is in the same date form as the 440101–441231 range the fee filter uses.
ToolRun RunWithTool(const std::string& folder, const std::string& family, int number, const std::string& kind,
                    const std::string& path, bool addendum, const std::vector<std::string>& more) {
  std::filesystem::remove(path);
  platform::process::Command command;
  command.arguments = {std::string(VEXO_BIN_DIR) + "/vexo-run-report", "--data", folder, "--family", family,
                       "--report", std::to_string(number), "--set", demo_office::kDemoWorkstationId, "--output", kind,
                       "--path", path, "--unattended", "--work-date", "441231", "--kestrun",
                       std::string(VEXO_BIN_DIR) + "/kestrun"};
  if (addendum) command.arguments.push_back("--addendum");
  command.arguments.insert(command.arguments.end(), more.begin(), more.end());
  command.environment = RunEnvironment(folder + "/registry.ini");
  auto child = platform::process::start(command);
  EXPECT_TRUE(child.started()) << child.error();
  const auto status = child.wait();
  ToolRun out;
  // When wait yields no exit status, the run's status stays -1.
  out.Status = status ? status->code : -1;
  out.Lines = TextLines(kind == "pdf" ? PdfText(path) : FileText(path));
  return out;
}

std::string PdfText(const std::string& pdf) {
  EXPECT_EQ(vellum::testing::qpdfProblems(pdf), "");
  const std::string text = vellum::testing::runTool({"pdftotext", "-layout", pdf, "-"}).out;
  if (std::getenv("SHOW_REPORT_TEXT")) std::cout << text << "\n";
  return text;
}

// Both the current and the history fee files are read. The columns are the case key, a type byte,
// a six-digit date, a handling flag and two packed amounts as hex. For example, an 'R' record with
// actual 700 and billable 500 adds 500 to both sums.
std::map<std::string, FeeSums> FeesOf2024ByClient(const std::string& folder) {
  const std::set<std::string> cases = CaseKeys(folder);
  std::map<std::string, FeeSums> sums;
  for (const char* file : {"Fee.qf", "HFee.qf"}) {
    for (const auto& r : QueryFile(
             folder + "/" + file,
             "SELECT substr(data,5,14), substr(data,19,1), substr(data,20,6), substr(data,37,1),"
             " hex(substr(data,45,6)), hex(substr(data,59,6)) FROM records")) {
      // The dates have a fixed width, so string order is date order. Fees of cases missing from
      // the case file are skipped.
      if (r[1] != "F" || r[2] < "440101" || r[2] > "441231" || !cases.count(r[0])) continue;
      const std::int64_t actual = PackedHex(r[4]), billable = PackedHex(r[5]);
      if (r[3] == "D" && billable == 0) continue;
      // Sums are kept per client: the key's first 7 characters, trimmed.
      FeeSums& s = sums[vexo::store::Trim(r[0].substr(0, 7))];
      s.actual += r[3] == "R" ? billable : actual;
      s.billable += billable;
    }
  }
  return sums;
}

// The clients in range come from the case file, so a client with cases but no fees of 2024 still
// expects a zero subtotal line. The expected list follows the map's client-code order.
void ExpectClientFeeSubtotals(const std::string& folder, const std::vector<std::string>& lines,
                              const std::string& from, const std::string& to) {
  const std::map<std::string, FeeSums> fees = FeesOf2024ByClient(folder);
  std::map<std::string, FeeSums> inRange;
  for (const std::string& key : CaseKeys(folder)) {
    const std::string client = vexo::store::Trim(key.substr(0, 7));
    if (client < from || client > to) continue;
    const auto found = fees.find(client);
    inRange[client] = found == fees.end() ? FeeSums{} : found->second;
  }
  std::int64_t actual = 0, billable = 0;
  std::vector<std::vector<std::string>> expected;
  for (const auto& [client, sums] : inRange) {
    actual += sums.actual;
    billable += sums.billable;
    expected.push_back({Money(sums.actual), Money(sums.billable), Money(sums.actual + sums.billable)});
  }
  // This requires some actual fees, so an office with no fee data cannot pass by matching an
  // all-zero report.
  ASSERT_GT(actual, 0);
  EXPECT_EQ(TotalAmounts(lines), (std::vector<std::string>{Money(actual), Money(billable), Money(actual + billable)}))
      << ::testing::PrintToString(lines);
  // Each client's subtotal: the line between two "-" rules.
  std::vector<std::vector<std::string>> subtotals;
  // The loop starts at 1 and stops before the last line, so both neighbours exist; with fewer than
  // 3 lines nothing is collected.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    if (IsRule(lines[i - 1], '-') && IsRule(lines[i + 1], '-')) subtotals.push_back(Amounts(lines[i]));
  EXPECT_EQ(subtotals, expected) << ::testing::PrintToString(lines);
}

void ExpectNoWorkFilesLeft(const std::string& folder, const vexo::runfront::PreparedRun& run,
                           const std::string& setNumber, std::initializer_list<const char*> extensions) {
  // The stem is the first six characters of the Communication file's name followed by the set
  // number; each extension is appended to it.
  const std::string stem =
      folder + "/" + std::filesystem::path(run.CommFilePath).filename().string().substr(0, 6) + setNumber;
  for (const char* extension : extensions) EXPECT_FALSE(std::filesystem::exists(stem + extension)) << extension;
}

std::vector<std::string> KeptMainReportsLeft(const std::string& dataFolder) {
  std::vector<std::string> left;
  // directory_iterator throws if the private run folder does not exist.
  for (const auto& entry : std::filesystem::directory_iterator(vexo::common::PrivateRunFolder(dataFolder))) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".main" || extension == ".seal") left.push_back(entry.path().filename().string());
  }
  return left;
}

// The Communication file must end in "N\r\n", and that N becomes Y. The prepared definition is
// read against the original text, then removed, then written again for the new text once the file
// is rewritten; reading it after the rewrite would use content it was not tied to.
void AskForColumnHeaders(const vexo::runfront::PreparedRun& run) {
  std::string text = run.CommFileText;
  ASSERT_GE(text.size(), 3u);
  ASSERT_EQ(text.substr(text.size() - 3), "N\r\n");
  text[text.size() - 3] = 'Y';
  // The definition handed on beside it is tied to the file's content: tied
  // to the new content, as a launcher that asked for the header would write it.
  const vexo::common::PreparedDefinition handed = vexo::common::ReadPreparedDefinition(run.CommFilePath, run.CommFileText);
  ASSERT_EQ(handed.status, vexo::common::PreparedDefinition::Status::Read) << handed.error;
  vexo::common::RemovePreparedDefinition(run.CommFilePath);
  std::ofstream(run.CommFilePath, std::ios::binary | std::ios::trunc) << text;
  std::string error;
  ASSERT_TRUE(vexo::common::WritePreparedDefinition(run.CommFilePath, text, handed.records, error)) << error;
}

void CopyOffice(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  std::string registry = ReadAll(to + "/registry.ini");
  // Every occurrence of `from` is replaced. The search resumes just past the inserted `to`, so a
  // `to` that contains `from` is not replaced again.
  for (std::size_t at = registry.find(from); at != std::string::npos; at = registry.find(from, at + to.size())) {
    registry.replace(at, from.size(), to);
  }
  std::ofstream(to + "/registry.ini", std::ios::binary | std::ios::trunc) << registry;
}

}  // namespace kestrun::testing
