// Case manager reports of the demo office run from their stored definitions
// to text, PDF, the printer, the screen and data files, and handed to the
// emailer; what they print is checked against the template's data file
// read here record by record. Also the runs that end early: no data, a
// missing data file, an output that cannot be written, and every slot the
// engine opened closed again whatever ended it.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "common/constants.h"
#include "common/report_file_encoding.h"
#include "platform/com/activation.h"
#include "platform/com/error_info.h"
#include "platform/printer/qt_printer_device.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/output/mail_stand_ins.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/source_tests.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "tests/vexos/casemanager/case_manager_test_support.h"
#include "tests/vexos/session/demo_office_once.h"
#include "vexos/casemanager/field_locations.h"
#include "vexos/casemanager/record_pass.h"
#include "vexos/store/record_text.h"

namespace vexo::casemanager {
namespace {

using namespace testing;
using store::TextAt;
using store::Trim;
using store::TrimRight;
using testing_support::TempFolder;

// ---- The data file, read here ----------------------------------------------------------------

std::int64_t Cents(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ','), text.end());
  text = Trim(text);
  if (text.empty()) return 0;
  const auto point = text.find('.');
  const std::int64_t whole = std::stoll(text.substr(0, point));
  return whole * 100 + (point == std::string::npos ? 0 : std::stoll((text.substr(point + 1) + "00").substr(0, 2)));
}

struct Intake {
  std::string client, matter, stage, source, date, counsel;
  std::int64_t value = 0;
};

std::vector<Intake> Intakes(const std::string& office) {
  std::vector<Intake> out;
  for (const std::string& r : RecordsOf(office + "/cmdata/MGRDT001.QCM"))
    out.push_back({Trim(TextAt(r, 5, 7)), Trim(TextAt(r, 19, 30)), Trim(TextAt(r, 49, 20)), Trim(TextAt(r, 69, 30)),
                   Trim(TextAt(r, 99, 8)), "", Cents(TextAt(r, 107, 12))});
  return out;
}

// Every grouped amount ("1,234.56") of a text, summed.
std::int64_t SumOfAmounts(const std::string& text) {
  static const std::regex amount(R"((^|\s)(\d{1,3}(,\d{3})*\.\d{2})(?=\s|$))");
  std::int64_t sum = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), amount), end; it != end; ++it) sum += Cents((*it)[2]);
  return sum;
}

// The text of a PDF file in its lines and columns, once qpdf finds no fault.
std::string PdfText(const std::string& pdf) {
  EXPECT_EQ(vellum::testing::qpdfProblems(pdf), "");
  return vellum::testing::runTool({"pdftotext", "-layout", pdf, "-"}).out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// ---- The fixture ---------------------------------------------------------------------------------

class DemoCaseManagerReports : public ::testing::Test {
 protected:
  CaseManagerRun run(const std::string& name, const std::string& templateId, Destination destination) {
    CaseManagerRun r{m_session, LoadSample(m_office, name, templateId), name, templateId, {}};
    r.choices.destination = destination;
    r.choices.printFile = m_out / (destination == Destination::Pdf ? "report.pdf" : "report.txt");
    r.choices.portrait = false;
    return r;
  }

  CaseManagerServices services() {
    CaseManagerServices s;
    s.today = [] { return common::Date{2025, 1, 15}; };
    s.createPdfDocument = [this] {
      PdfDocumentPtr document;
      platform::com::checkResult(platform::com::createInstance(platform::registry::Registry(m_office + "/registry.ini"),
                                                               vellum::CLSID_PDFDocument, vellum::IID_IPDFDocument,
                                                               document.put()));
      return document;
    };
    s.readHostValue = [this](const std::string& name) {
      const auto found = m_hostValues.find(name);
      return found == m_hostValues.end() ? std::string() : found->second;
    };
    s.files = &m_files;
    s.showPdf = [this](const std::string& file) {
      m_pdfShown.push_back(file);
      return true;
    };
    return s;
  }

  CaseManagerOutcome go(const CaseManagerRun& r) { return RunCaseManagerReport(r, services()); }
  std::string output(const char* name = "report.txt") const { return TempFolder::read(m_out / name); }

  void expectEngineSlotsClosed() const {
    for (int slot = 0; slot < store::ManagerFileTable::kSlotCount; ++slot)
      if (slot != kCallerSlot) {
        EXPECT_FALSE(m_files.BtrIsOpen(slot)) << "slot " << slot;
      }
    EXPECT_TRUE(m_files.BtrIsOpen(kCallerSlot));
  }

  void SetUp() override {
    // A file the caller holds open in the same table stays open.
    m_files.BtrOpenFile(kCallerSlot, m_office + "/cmdata/MASTER.DSC", 0);
  }

  static constexpr int kCallerSlot = 5;
  const std::string& m_office = vexo::testing::DemoOfficeOnce();
  session::Session m_session = DemoSession(m_office);
  TempFolder m_out;
  store::ManagerFileTable m_files;
  std::map<std::string, std::string> m_hostValues;
  std::vector<std::string> m_pdfShown;  // the PDF files shown in the reader
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scoped{m_ui};
};

// ---- Text ----------------------------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, IntakeSummaryToTextPrintsTheOpenIntakesInKeyOrder) {
  const std::string sortFile = CaseManagerSortFilePath({m_office, "", kWorkstation});
  std::filesystem::remove(sortFile);
  ASSERT_EQ(go(run("Intake Summary", "001", Destination::TextFile)), CaseManagerOutcome::Delivered) << m_ui.lastText();
  // The one message says that the report was made, and where it is.
  ASSERT_EQ(m_ui.shown().size(), 1u) << m_ui.lastText();
  EXPECT_EQ(m_ui.shown()[0].kind, platform::ui::Kind::Information);
  EXPECT_EQ(m_ui.lastText().rfind("Processing complete.\r\r", 0), 0u) << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find(" records written to " + (m_out / "report.txt") + "."), std::string::npos)
      << m_ui.lastText();
  expectEngineSlotsClosed();
  // Its sort levels are the template's second key path: no sort file.
  EXPECT_FALSE(std::filesystem::exists(sortFile));

  std::vector<Intake> expected;
  for (const Intake& i : Intakes(m_office))
    if (i.stage >= "A" && i.stage <= "M") expected.push_back(i);
  ASSERT_GT(expected.size(), 5u);

  const std::vector<std::string> lines = Lines(output());
  EXPECT_EQ(lines[1].substr(0, 14), "Intake Summary");
  EXPECT_NE(lines[1].find("Quillcastor Case Manager VEXO Report"), std::string::npos);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 16), "01/15/25  Page 1");
  EXPECT_EQ(lines[4], "          Sort Fields:  Stage");
  EXPECT_EQ(Trim(lines[5]), "Intake date");
  EXPECT_EQ(TrimRight(lines[7]), "         Range Fields:  Stage                       I  A                    - M");

  // Each intake once, by stage and intake date; the values add up; blank
  // dates and values print blank.
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Client", 0) == 0; });
  ASSERT_NE(heading, lines.end());
  const std::size_t stageAt = heading->find("Stage"), dateAt = heading->find("Intake d"), valueAt = heading->find("Estimated");
  std::vector<std::pair<std::string, std::string>> order;
  std::int64_t total = 0;
  int blankDates = 0;
  for (const std::string& line : lines) {
    const std::string stage = Trim(TextAt(line, static_cast<int>(stageAt) + 1, 20));
    if (stage != "Engaged" && stage != "Conflict check" && stage != "Awaiting retainer" && stage != "Declined") continue;
    const std::string date = Trim(TextAt(line, static_cast<int>(dateAt) + 1, 8));
    blankDates += date.empty();
    order.emplace_back(stage, date.empty() ? "" : date.substr(6, 2) + date.substr(0, 2) + date.substr(3, 2));
    total += Cents(TextAt(line, static_cast<int>(valueAt) + 1, 12));
  }
  EXPECT_EQ(order.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  std::int64_t expectedTotal = 0;
  int expectedBlankDates = 0;
  for (const Intake& i : expected) {
    expectedTotal += i.value;
    expectedBlankDates += i.date.empty();
  }
  EXPECT_EQ(total, expectedTotal);
  EXPECT_EQ(blankDates, expectedBlankDates);
  EXPECT_EQ(output().find("01/01/81"), std::string::npos);
  // The client's full name from the client file, last name first.
  std::map<std::string, std::string> names;
  for (const std::string& r : RecordsOf(m_office + "/YClient.qf"))
    names[Trim(TextAt(r, 5, 7))] = FormatLastFirstName(TextAt(r, 18, 70), 30, 40);
  const std::size_t nameAt = heading->find("Client Full Name");
  std::multiset<std::string> printedNames, expectedNames;
  for (const std::string& line : lines)
    if (line.size() > nameAt && std::isdigit(static_cast<unsigned char>(line[0])))
      printedNames.insert(Trim(line.substr(nameAt)));
  for (const Intake& i : expected) expectedNames.insert(Trim(names[i.client].substr(0, 30)));
  EXPECT_EQ(printedNames, expectedNames);
  // Two lines a record (client, then case): an empty line after each.
  EXPECT_EQ(Count(output(), "\r\n\r\n"), static_cast<int>(expected.size()) + 5);
}

TEST_F(DemoCaseManagerReports, ASingleLineReportLeavesALineAfterEveryFifthRecord) {
  CaseManagerRun r = run("Intake Summary", "001", Destination::TextFile);
  r.definition.ReportFields[2] = store::TFld{};  // the case suffix under the client
  r.definition.ReportFields[4].RangeType = " ";  // every stage
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  const std::vector<std::string> lines = Lines(output());
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Client", 0) == 0; });
  ASSERT_NE(heading, lines.end());
  std::vector<int> runs;  // record lines between empty lines
  int current = 0;
  for (auto it = heading + 2; it != lines.end(); ++it) {
    if (Trim(*it).empty()) {
      if (current) runs.push_back(current);
      current = 0;
    } else {
      ++current;
    }
  }
  if (current) runs.push_back(current);
  const int records = static_cast<int>(Intakes(m_office).size());
  ASSERT_EQ(runs.size(), static_cast<std::size_t>((records + 4) / 5));
  for (std::size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 5);
}

// A one-line record needs one line of room above the page's last two: each
// text page of 14 lines is filled down to line 11 (line 10 when line 11
// would be the blank after a fifth record).
TEST_F(DemoCaseManagerReports, ASingleLineReportFillsEachPageToTheLastLineThatFits) {
  CaseManagerRun r = run("Intake Summary", "001", Destination::TextFile);
  r.definition.ReportFields[2] = store::TFld{};
  r.definition.ReportFields[4].RangeType = " ";
  constexpr std::size_t kPage = 14;
  r.choices.pageLength = std::to_string(kPage);
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  const std::vector<std::string> lines = Lines(output());
  std::vector<std::size_t> pageStarts;  // the empty line above each page header
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i].find("Quillcastor Case Manager VEXO Report") != std::string::npos) pageStarts.push_back(i - 1);
  ASSERT_GE(pageStarts.size(), 3u);
  for (std::size_t k = 0; k + 1 < pageStarts.size(); ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    EXPECT_EQ(pageStarts[k + 1] - pageStarts[k], kPage);
    std::size_t last = 0;  // the page's last line with text, counted from 0
    for (std::size_t i = pageStarts[k]; i < pageStarts[k + 1]; ++i)
      if (!Trim(lines[i]).empty()) last = i - pageStarts[k];
    EXPECT_GE(last, kPage - 4);
    EXPECT_LE(last, kPage - 3);
  }
}

TEST_F(DemoCaseManagerReports, ASortLevelBeyondTheKeyPathGoesThroughTheSortFile) {
  const std::string sortFile = CaseManagerSortFilePath({m_office, "", kWorkstation});
  std::filesystem::remove(sortFile);
  CaseManagerRun r = run("Intake Summary", "001", Destination::TextFile);
  r.definition.ReportFields[3].SortOrder = 3;  // the matter: K2 has no third segment
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  EXPECT_TRUE(std::filesystem::exists(sortFile));
  EXPECT_NE(output().find("                        Matter\r\n"), std::string::npos);
  // Still by stage and date, the same records and values.
  int expected = 0;
  std::int64_t total = 0;
  for (const Intake& i : Intakes(m_office)) {
    if (i.stage < "A" || i.stage > "M") continue;
    ++expected;
    total += i.value;
  }
  EXPECT_EQ(SumOfAmounts(output()), total);
  EXPECT_EQ(Count(output(), "\r\n\r\n"), expected + 5);
}

// The notes wrap in their column of 36; a range on them tests the line that
// prints first, not the whole note.
TEST_F(DemoCaseManagerReports, AWrappedTextIsRangeTestedByItsFirstLine) {
  const std::string first = "Client called after receiving a";  // the first line of one note
  int expected = 0;
  for (const std::string& r : RecordsOf(m_office + "/cmdata/MGRDT001.QCM"))
    expected += Trim(TextAt(r, 119, 120)).rfind(first + " demand", 0) == 0;
  ASSERT_GT(expected, 0);
  CaseManagerRun r = run("Intake Sources", "001", Destination::TextFile);
  store::TFld& notes = r.definition.ReportFields[7];
  ASSERT_EQ(notes.Code, "008");
  notes.RangeType = "I";
  notes.RangeFrom = notes.RangeTo = first;
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find("\r\r" + std::to_string(expected) + " records written to "), std::string::npos)
      << m_ui.lastText();
  EXPECT_EQ(Count(output(), "Prior counsel"), 0);
}

// An open intake whose stored date lost a digit ("2024031"): left out when
// the report reads the data file in key order, printed with a date that is
// not one when the sort file orders it.
TEST_F(DemoCaseManagerReports, AShortTemplateDateIsLeftOutOnlyWithoutTheSortFile) {
  TempFolder copy;
  std::filesystem::copy(m_office + "/cmdata", copy / "cmdata");
  {
    namespace re = platform::recordengine;
    re::BtrieveCall::loadLibrary();
    re::BtrieveCall file;
    ASSERT_EQ(file.open(copy / "cmdata/MGRDT001.QCM"), re::status::kOk);
    std::string buffer(static_cast<std::size_t>(file.recordLength()), '\0');
    bool changed = false;
    for (int op = re::kOpStepFirst; !changed; op = re::kOpStepNext) {
      std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
      ASSERT_EQ(file.execute(op, buffer.data(), size), re::status::kOk);
      const std::string stage = Trim(TextAt(buffer, 49, 20));
      if (stage < "A" || stage > "M" || Trim(TextAt(buffer, 99, 8)).size() != 8) continue;
      buffer.replace(98, 8, "2024031 ");
      ASSERT_EQ(file.execute(re::kOpUpdate, buffer.data(), size), re::status::kOk);
      changed = true;
    }
  }
  m_session.startup.caseManagerFolder = copy / "cmdata";
  int open = 0;
  for (const Intake& i : Intakes(m_office)) open += i.stage >= "A" && i.stage <= "M";
  struct Case {
    const char* name;
    int sortLevel;  // of the matter; 0: none, and the key path orders the records
    int records;
  };
  for (const Case& c : {Case{"key order", 0, open - 1}, Case{"sort file", 3, open}}) {
    SCOPED_TRACE(c.name);
    CaseManagerRun r = run("Intake Summary", "001", Destination::TextFile);
    r.definition.ReportFields[3].SortOrder = c.sortLevel;
    ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
    EXPECT_EQ(Count(output(), "\r\n\r\n"), c.records + 5);
    EXPECT_EQ(Count(output(), "********"), c.sortLevel ? 1 : 0);
  }
}

TEST_F(DemoCaseManagerReports, ASecondaryFileWithoutItsLinkOnTheReportLeavesItsFieldsEmpty) {
  CaseManagerRun r = run("Intake Sources", "001", Destination::TextFile);
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  ASSERT_NE(output().find("Fischer"), std::string::npos);
  r.definition.ReportFields[5] = store::TFld{};  // the opposing party, which links the parties' file
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  for (const char* counsel : {"Greene", "Castillo", "Osei", "Fischer", "Bradley", "Kim &"})
    EXPECT_EQ(output().find(counsel), std::string::npos) << counsel;
}

// Description line 2 (C02) and statement caption 2 (D02) of the case each
// intake names, read here from the description, case and statement files;
// a range on the description keeps just the intakes whose line passes it.
TEST_F(DemoCaseManagerReports, DescriptionAndStatementFieldsComeFromTheIntakesCase) {
  std::map<std::string, std::string> descriptions, formats, captions;  // by client + case, or by format
  for (const std::string& r : RecordsOf(m_office + "/Cdesc.qf"))
    if (TextAt(r, 19, 2) == "02")
      descriptions[Trim(TextAt(r, 5, 7)) + "/" + Trim(TextAt(r, 12, 7))] = Trim(TextAt(r, 21, 50));
  for (const std::string& r : RecordsOf(m_office + "/YCase.qf"))
    formats[Trim(TextAt(r, 5, 7)) + "/" + Trim(TextAt(r, 12, 7))] = Trim(TextAt(r, 39, 3));
  for (const std::string& r : RecordsOf(m_office + "/TSC.qc"))
    if (TextAt(r, 8, 1) == "1") captions[Trim(TextAt(r, 5, 3))] = Trim(TextAt(r, 1879, 25));  // caption 2

  struct Case {
    const char* name;
    std::string from, to;  // an include range on the description; none when empty
  };
  for (const Case& c : {Case{"every open intake", "", ""}, Case{"descriptions beginning with C", "C", "Czzz"}}) {
    SCOPED_TRACE(c.name);
    m_ui.clear();
    CaseManagerRun r = run("Intake Summary", "001", Destination::DataFile);
    store::TFld& description = r.definition.ReportFields[8];
    description.Code = "C02";
    description.Column = 7;
    description.Line = 1;
    description.EffectiveWidth = 50;
    if (!c.from.empty()) {
      description.RangeType = "I";
      description.RangeFrom = c.from;
      description.RangeTo = c.to;
    }
    store::TFld& caption = r.definition.ReportFields[9];
    caption.Code = "D02";
    caption.Column = 8;
    caption.Line = 1;
    caption.EffectiveWidth = 25;
    ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();

    std::multiset<std::string> expected, printed;
    for (const std::string& record : RecordsOf(m_office + "/cmdata/MGRDT001.QCM")) {
      const std::string stage = Trim(TextAt(record, 49, 20));
      const std::string key = Trim(TextAt(record, 5, 7)) + "/" + Trim(TextAt(record, 12, 7));
      const std::string line = descriptions.count(key) ? descriptions[key] : "";
      if (stage < "A" || stage > "M" || (!c.from.empty() && !(c.from <= line && line <= c.to))) continue;
      const std::string format = formats.count(key) && !formats[key].empty() ? formats[key] : "###";
      expected.insert(key + "|" + line + "|" + captions[format]);
    }
    // The two heading lines first, then a line a record.
    const std::vector<std::string> lines = Lines(output());
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Client ", 0), 0u) << lines[0];
    for (const std::string& line : std::vector<std::string>(lines.begin() + 2, lines.end())) {
      ASSERT_GE(line.size(), 2u);
      std::vector<std::string> fields;
      const std::string inner = line.substr(1, line.size() - 2);
      for (std::size_t at = 0;;) {
        const std::size_t next = inner.find("\",\"", at);
        fields.push_back(inner.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 3;
      }
      ASSERT_EQ(fields.size(), 9u) << line;
      printed.insert(fields[0] + "/" + fields[1] + "|" + fields[7] + "|" + fields[8]);
    }
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(printed, expected);
  }
}

// ---- PDF, through the sort file ---------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, IntakeSourcesToPdfPaginatesBySourceThroughTheSortFile) {
  const std::string sortFile = CaseManagerSortFilePath({m_office, "", kWorkstation});
  ASSERT_EQ(go(run("Intake Sources", "001", Destination::Pdf)), CaseManagerOutcome::Delivered) << m_ui.lastText();
  expectEngineSlotsClosed();
  // As a processor's PDF run: the file is shown in the reader, and the user
  // is told that the report was made and where it is.
  EXPECT_EQ(m_pdfShown, std::vector<std::string>{m_out / "report.pdf"});
  ASSERT_EQ(m_ui.shown().size(), 1u) << m_ui.lastText();
  EXPECT_EQ(m_ui.lastText(), "Processing complete.\r\r" + std::to_string(Intakes(m_office).size()) +
                                 " records written to " + (m_out / "report.pdf") + ".");
  EXPECT_TRUE(std::filesystem::exists(sortFile));
  const std::string text = PdfText(m_out / "report.pdf");

  const std::vector<Intake> intakes = Intakes(m_office);
  std::map<std::string, int> perSource;
  std::int64_t total = 0;
  for (const Intake& i : intakes) {
    ++perSource[i.source.substr(0, 20)];  // as its column of 20 shows it
    total += i.value;
  }
  EXPECT_EQ(SumOfAmounts(text), total);
  std::map<std::string, int> printed;
  std::vector<std::string> sourceOrder;
  for (const std::string& line : Lines(text)) {
    for (const auto& [source, count] : perSource) {
      if (line.rfind(source, 0) != 0) continue;
      ++printed[source];
      if (sourceOrder.empty() || sourceOrder.back() != source) sourceOrder.push_back(source);
    }
  }
  EXPECT_EQ(printed, perSource);
  // One run of records a source, in order, each starting a page.
  EXPECT_EQ(sourceOrder.size(), perSource.size());
  EXPECT_TRUE(std::is_sorted(sourceOrder.begin(), sourceOrder.end()));
  EXPECT_GE(Count(text, "Quillcastor Case Manager VEXO Report"), static_cast<int>(perSource.size()));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(Sort Fields:\s+Referral source\s+\(Paginate\))")));
  // The secondary file's counsel beside the intakes that name a party.
  EXPECT_NE(text.find("Fischer"), std::string::npos);
}

// ---- Printer ------------------------------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, TrialDocketOnThePrinterLeavesOutClosedMatters) {
  const std::string printed = m_out / "printer.pdf";
  CaseManagerServices s = services();
  s.makePrinter = [&] { return std::make_unique<platform::printer::QtPrinterDevice>(printed); };
  CaseManagerRun r = run("Trial Docket", "002", Destination::Printer);
  ASSERT_EQ(RunCaseManagerReport(r, s), CaseManagerOutcome::Delivered) << m_ui.lastText();
  expectEngineSlotsClosed();
  const std::string text = PdfText(printed);
  int open = 0;
  std::int64_t damages = 0;
  for (const std::string& record : RecordsOf(m_office + "/cmdata/MGRDT002.QCM")) {
    const std::string docket = Trim(TextAt(record, 49, 20));
    if (Trim(TextAt(record, 129, 20)) == "Closed") {
      EXPECT_EQ(text.find(docket), std::string::npos) << docket;
      continue;
    }
    ++open;
    damages += Cents(TextAt(record, 115, 14));
    EXPECT_NE(text.find(docket), std::string::npos) << docket;
  }
  ASSERT_GT(open, 0);
  EXPECT_EQ(SumOfAmounts(text), damages);
  EXPECT_NE(text.find("Trial Docket"), std::string::npos);
}

// ---- Screen ----------------------------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, ScreenOutputOpensTheViewerOnItsScreenFile) {
  TempFolder programs;
  testing_support::RecordingProgram viewer(programs, "viewer");
  m_hostValues[common::kViewerProgramValue] = viewer.path();
  // The office's setting for text files leaves the screen file UTF-8, which
  // the desktop's viewer reads: the title's accented letter reads right.
  m_hostValues[common::kTextFileEncodingValue] = "Windows-1252";
  CaseManagerRun r = run("Trial Docket", "002", Destination::Screen);
  r.reportName = "Trial Docket \xC9t\xE9";
  r.choices.printFile.clear();
  r.choices.printFileFolder = m_out.path();
  r.choices.timeName = "T0K9";
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  const auto arguments = viewer.arguments();
  ASSERT_TRUE(arguments.has_value());
  EXPECT_EQ(*arguments, std::vector<std::string>{m_out / "VMT0K901.97"});
  const std::string screen = output("VMT0K901.97");
  EXPECT_NE(screen.find("Quillcastor Case Manager VEXO Report"), std::string::npos);
  EXPECT_NE(screen.find("Trial Docket \xC3\x89t\xC3\xA9"), std::string::npos) << screen;
}

// A text file keeps the product's encoding unless the office names another;
// one it cannot write is said, and nothing is made.
TEST_F(DemoCaseManagerReports, ATextFileIsWrittenInTheOfficesEncoding) {
  struct Case {
    const char* setting;
    const char* title;  // as the file holds it; nullptr: no file
  };
  for (const Case& c : {Case{"", "Trial Docket \xC9t\xE9"}, Case{"UTF-8", "Trial Docket \xC3\x89t\xC3\xA9"},
                        Case{"Latin-9", nullptr}}) {
    SCOPED_TRACE(c.setting);
    std::filesystem::remove(m_out / "report.txt");
    m_ui.clear();
    m_hostValues[common::kTextFileEncodingValue] = c.setting;
    CaseManagerRun r = run("Trial Docket", "002", Destination::TextFile);
    r.reportName = "Trial Docket \xC9t\xE9";
    if (!c.title) {
      EXPECT_EQ(go(r), CaseManagerOutcome::Failed);
      EXPECT_NE(m_ui.lastText().find("VEXO_TextFileEncoding"), std::string::npos) << m_ui.lastText();
      EXPECT_FALSE(std::filesystem::exists(m_out / "report.txt"));
      continue;
    }
    ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
    EXPECT_NE(output().find(c.title), std::string::npos) << output();
  }
}

// ---- Data files --------------------------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, ADataFileIsAppendedToAndQuotedAsTheProcessorQuotesIt) {
  m_out.write("report.txt", "kept line\r\n");
  CaseManagerRun r = run("Intake Summary", "001", Destination::DataFile);
  r.choices.append = true;
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  std::vector<std::string> lines = Lines(output());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "kept line");
  int expected = 0;
  for (const Intake& i : Intakes(m_office)) expected += i.stage >= "A" && i.stage <= "M";
  // The column headings as the printed report has them (client code above
  // case suffix), without the empty line below them; then the records.
  ASSERT_EQ(static_cast<int>(lines.size()), expected + 3);
  const std::string headings =
      "Client  Matter                         Stage                Intake d Estimated va Client Full Name";
  EXPECT_EQ(lines[1], headings);
  EXPECT_EQ(lines[2], "Ca Sfx");
  // Seven fields, each in double quotes.
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '"'), 14);
  EXPECT_EQ(lines[3].front(), '"');

  // Written anew, with the headings first.
  r.choices.append = false;
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  lines = Lines(output());
  ASSERT_EQ(static_cast<int>(lines.size()), expected + 2);
  EXPECT_EQ(lines[0], headings);
  EXPECT_EQ(lines[2].front(), '"');
}

// ---- E-mail -------------------------------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, APdfIsHandedToTheEmailer) {
  TempFolder programs;
  testing_support::RecordingProgram emailer(programs, "emailer");
  m_hostValues[common::kEmailerProgramValue] = emailer.path();
  CaseManagerRun r = run("Trial Docket", "002", Destination::Pdf);
  r.choices.emailRequested = true;
  r.choices.emailAddress = "partner@example.com";
  ASSERT_EQ(go(r), CaseManagerOutcome::Delivered) << m_ui.lastText();
  EXPECT_EQ(emailer.arguments(), (std::vector<std::string>{m_out / "report.pdf", "Trial Docket", "partner@example.com"}));
  EXPECT_EQ(vellum::testing::qpdfProblems(m_out / "report.pdf"), "");
}

TEST_F(DemoCaseManagerReports, AnEmailerThatCannotSendIsToldAndTheRunFails) {
  TempFolder programs;
  testing_support::RecordingProgram emailer(programs, "emailer", 5, 0, "The server refused the recipient");
  m_hostValues[common::kEmailerProgramValue] = emailer.path();
  CaseManagerRun r = run("Trial Docket", "002", Destination::Pdf);
  r.choices.emailRequested = true;
  r.choices.emailAddress = "partner@example.com";
  EXPECT_EQ(go(r), CaseManagerOutcome::Failed);
  EXPECT_NE(m_ui.lastText().find("was not e-mailed"), std::string::npos) << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find("The server refused the recipient"), std::string::npos) << m_ui.lastText();
  EXPECT_TRUE(std::filesystem::exists(m_out / "report.pdf"));
}

// ---- Runs that end early ---------------------------------------------------------------------------------

TEST_F(DemoCaseManagerReports, EverySlotIsClosedWhateverEndsTheRun) {
  TempFolder withoutData;
  std::filesystem::copy(m_office + "/cmdata", withoutData / "cmdata");
  std::filesystem::remove(withoutData / "cmdata/MGRDT002.QCM");
  struct Case {
    const char* name;
    std::function<void(CaseManagerRun&, session::Session&)> change;
    CaseManagerOutcome outcome;
    const char* message;
  };
  const Case cases[] = {
      {"no data", [](CaseManagerRun& r, session::Session&) {
         store::TFld& status = r.definition.ReportFields[9];
         status.RangeType = "I";
         status.RangeFrom = status.RangeTo = "Zzz";
       }, CaseManagerOutcome::NoData, "This report did not produce any data.\r\rYour ranges are too restrictive."},
      {"missing data file", [&](CaseManagerRun&, session::Session& s) { s.startup.caseManagerFolder = withoutData / "cmdata"; },
       CaseManagerOutcome::Failed, "Unable to open Case Manager data file "},
      {"unwritable output", [&](CaseManagerRun& r, session::Session&) { r.choices.printFile = m_out / "no/such/folder/x.txt"; },
       CaseManagerOutcome::Failed, "Unable to process your VEXO Report at this time.  The following error was encountered:"},
      {"missing description", [](CaseManagerRun& r, session::Session&) { r.templateId = "003"; },
       CaseManagerOutcome::Failed, "Field name not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.clear();
    session::Session session = m_session;
    CaseManagerRun r{session, LoadSample(m_office, "Trial Docket", "002"), "Trial Docket", "002", {}};
    r.choices.destination = Destination::TextFile;
    r.choices.printFile = m_out / "early.txt";
    c.change(r, session);
    EXPECT_EQ(go(r), c.outcome);
    ASSERT_FALSE(m_ui.shown().empty());
    EXPECT_NE(m_ui.lastText().find(c.message), std::string::npos) << m_ui.lastText();
    expectEngineSlotsClosed();
    EXPECT_FALSE(std::filesystem::exists(m_out / "early.txt"));
  }
}

}  // namespace
}  // namespace vexo::casemanager

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return vexo::testsupport::RunTestsOfSources(argc, argv);
}
