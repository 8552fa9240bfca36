// What the end-to-end report tests share: the demo office's product files
// read straight with SQLite (not through the processor's record layer),
// reports added to its sets, runs through the run tool or the processor, and
// their output read back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/kestrun/demo_office_run.h"
#include "tests/kestrun/report_text.h"
#include "tests/vexos/store/report_builder.h"
#include "tools/run-report/run_front.h"
#include "vexos/store/report_set.h"

namespace kestrun::testing {

// The rows of an SQLite query over a product file, each column as its bytes.
using Rows = std::vector<std::vector<std::string>>;
Rows QueryFile(const std::string& path, const std::string& sql);

// The keys (client code and case suffix, 14 characters) of the cases in the
// case file of the office in `folder`.
std::set<std::string> CaseKeys(const std::string& folder);

// The fee amounts of 2024 of each client (in cents), read from the fee
// files of the office in `folder` with SQLite, as a cases report counts
// them: actual fees (billable for a fee recorded as billed) and billable fees.
struct FeeSums {
  std::int64_t actual = 0, billable = 0;
};
std::map<std::string, FeeSums> FeesOf2024ByClient(const std::string& folder);

// Checks the printed lines of a cases report sorted and subtotalled by client
// code over the clients `from`-`to`, with the year's actual fees, billable
// fees and their sum as its amount columns: each client's subtotal and the
// grand total against the fee files (every client in the range with a case,
// zero when it has no fees of the year).
void ExpectClientFeeSubtotals(const std::string& folder, const std::vector<std::string>& lines,
                              const std::string& from, const std::string& to);

// A packed decimal given as hexadecimal digits (SQLite's hex()): one digit
// per half-byte, the sign in the last ("F" positive).
std::int64_t PackedHex(const std::string& hex);

// Adds `definition` as the new report `name` of the family's set of the
// office in `folder` (the demo office by default), as the designer does; its
// number. `type` is the type digit of a transactions or revenue allocation
// report.
int AddReport(vexo::store::ReportFamily family, const std::string& name, vexo::store::ReportDefinition definition,
              int type = -1, const std::string& folder = DemoOffice::Get().Folder());

// An amount column of the year 2024 (slot `slot`, at `column`): of the
// transactions dated in it and, for revenue allocation, of the invoices of
// 2024 as well; a fee column of a cases report counts billed fees.
vexo::store::TFld& AmountOf2024(vexo::store::ReportDefinition& d, int slot, const std::string& code, int column,
                                bool allocation);

// The environment of a run: the office's registry, no display, and neither
// the viewer nor the PDF reader started.
std::vector<std::pair<std::string, std::string>> RunEnvironment(const std::string& registry);

struct ToolRun {
  std::int32_t Status = -1;
  std::vector<std::string> Lines;  // of the output file
};

// Runs report `number` of `family` ("c", "t", "r", ...) of the office in
// `folder` through the run tool, unattended and as of the demo office's date,
// to `kind` ("text", "delimited" or "pdf") in `path`: its status and the
// output's lines (a PDF's as pdftotext lays them out, after its check). With
// `addendum` a report with per-cent columns and a financial range is run
// twice, its addendum of excluded values following the main report. `more`
// are further options of the tool ("--mail-labels").
ToolRun RunWithTool(const std::string& folder, const std::string& family, int number, const std::string& kind,
                    const std::string& path, bool addendum = false, const std::vector<std::string>& more = {});

// The text pdftotext lays out of a PDF, after qpdf finds no fault in it.
std::string PdfText(const std::string& pdf);

// Checks that a processor run left none of its work files behind: those
// named after its Communication file and set, with these extensions.
void ExpectNoWorkFilesLeft(const std::string& folder, const vexo::runfront::PreparedRun& run,
                           const std::string& setNumber, std::initializer_list<const char*> extensions);

// The names of the main reports (and their seals) that prints with an
// addendum of the office in `dataFolder` keep in the user's private run
// folder (common/run_files/kept_main_report.h): none once every print has ended.
std::vector<std::string> KeptMainReportsLeft(const std::string& dataFolder);

// Asks the processor of a prepared run for a header line on its data file,
// as the Communication file's last line does. The printing choices offer
// the header only for reports whose fields lie on one line; the processor
// takes it for any report.
void AskForColumnHeaders(const vexo::runfront::PreparedRun& run);

// Copies the office in `from` to `to` (replacing what is there), the copy's
// registry naming the copy.
void CopyOffice(const std::string& from, const std::string& to);

}  // namespace kestrun::testing
