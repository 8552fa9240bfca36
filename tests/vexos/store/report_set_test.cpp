// The report set file: opening from the template, the directory lists,
// numbers, annotations, and definitions saved and loaded through the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "common/constants.h"
#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "tests/vexos/store/report_builder.h"
#include "vexos/store/record_text.h"
#include "vexos/store/report_set.h"
#include "vexos/store/workstation_config.h"

namespace vexo::store {
namespace {

using platform::ui::ScriptedUi;
using platform::ui::ScopedUi;

// Builds a DateValue from a plain year, month and day, so tests can write date windows such as
// 2024-01-01 to 2024-12-31 without spelling out the conversion.
DateValue day(int y, int m, int d) { return ToDateValue(common::Date{y, m, d}); }

// Each test gets a fresh temporary data folder and a scripted UI. The UI is installed for the
// whole test, so every message the set shows can be read back through m_ui.
class ReportSetTest : public ::testing::Test {
 protected:
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void. A failed Open is recorded with the last UI message, and the set is still returned.
  std::unique_ptr<ReportSet> open(ReportFamily family, const std::string& wsid = "07") {
    auto set = std::make_unique<ReportSet>(family, m_data.path(), testing::ProgramFolder(), wsid);
    EXPECT_EQ(set->Open(), OpenResult::Opened) << m_ui.lastText();
    return set;
  }

  // Registers and saves a new report the way Add does.
  void addReport(ReportSet& set, const std::string& name, ReportDefinition def,
                 const std::string& annotation = "", int type = -1) {
    // AddingReport, CurrentReportName, TransactionType and DesignAnnotation must all be set before
    // FieldsToFile, because the save reads them. AddingReport is cleared afterwards so later saves
    // in the test take the modify path.
    set.AddingReport = true;
    set.CurrentReportName = name;
    set.TransactionType = type;
    set.DesignAnnotation = annotation;
    // Takes the lowest number not yet used; with numbers 1, 2 and 4 taken this gives 3, as
    // NewReportTakesTheFirstFreeNumber checks.
    set.NewReportNumber = set.FirstFreeReportNumber();
    // On failure this ASSERT returns only from this helper. The test goes on with AddingReport
    // still true and the lists not rebuilt.
    ASSERT_EQ(set.FieldsToFile(def), SaveOutcome::Saved) << m_ui.lastText();
    set.AddingReport = false;
    // Rebuilding the lists is what lets Reports() and FindReport see the new entry.
    set.BuildLists();
  }

  // Returns -1 when the name is not listed, after recording a non-fatal failure that names it.
  // Callers may pass that -1 straight on to FileToFields.
  int indexOf(ReportSet& set, const std::string& name) {
    const auto index = set.FindReport(name);
    EXPECT_TRUE(index.has_value()) << name;
    return index ? static_cast<int>(*index) : -1;
  }

  // Each test writes its set files here, so tests never see each other's files.
  testing::TempFolder m_data;
  ScriptedUi m_ui;
  // Declared after m_ui so the UI already exists when the scope installs it, and is still alive
  // when the scope removes it on destruction.
  ScopedUi m_scope{m_ui};
};

// The fields sit in slots 1, 2 and 22: a character field, a numeric field with a 100 to 900 range
// and a 2024 transaction window, and a multi-range field. MultipleRanges entries 1 and 2 hold that
// field's two ranges. Many tests compare a loaded definition with a fresh sample() to check a
// round trip.
ReportDefinition sample() {
  ReportDefinition def;
  testing::GridField(def, 1, "A02", "C", 1, 1, 30);
  TFld& f = testing::Ranged(testing::GridField(def, 2, "F12", "N", 2, 1, 15), "I", "100", "900");
  f.TransFrom = day(2024, 1, 1);
  f.TransTo = day(2024, 12, 31);
  f.InvoiceStatus = 0;
  TFld& r = testing::Ranged(testing::GridField(def, 22, "B08", "C", 0, 0), "I", "01", "02");
  r.MultiRange = true;
  r.DisplayWidth = 2;
  def.MultipleRanges[1] = {"01", "02"};
  def.MultipleRanges[2] = {"05", "09"};
  return def;
}

// ---- Opening -----------------------------------------------------------------------------

TEST_F(ReportSetTest, MissingSetIsCopiedFromTheTemplateAndAnExistingOneIsKept) {
  {
    // The inner block destroys the first set before the second open, so the second open sees the
    // file exactly as the first one left it.
    auto set = open(ReportFamily::Cases);
    // The name of the copied file carries the workstation id passed to open, here 07.
    EXPECT_TRUE(std::filesystem::exists(m_data.file("vcsdat07.qf")));
    EXPECT_TRUE(set->Reports().empty());
    addReport(*set, "Clients", sample());
  }
  auto again = open(ReportFamily::Cases);
  // One report means the second open kept the existing file and did not copy the template over it.
  EXPECT_EQ(again->Reports().size(), 1u);
}

TEST_F(ReportSetTest, SetFoundWhateverTheCaseOfItsName) {
  { open(ReportFamily::Transactions, "AB"); }
  // Only the letter case of the name changes; the contents stay the same.
  std::filesystem::rename(m_data.file("vtrdatAB.qf"), m_data.file("VTRDATAB.QF"));
  auto set = open(ReportFamily::Transactions, "AB");
  // Open must adopt the renamed file as it is and not create a new lowercase file beside it.
  EXPECT_EQ(set->FilePath(), m_data.file("VTRDATAB.QF"));
  EXPECT_FALSE(std::filesystem::exists(m_data.file("vtrdatAB.qf")));
}

TEST_F(ReportSetTest, MissingTemplateIsReportedWithItsPath) {
  testing::TempFolder emptyProgram;
  // This program folder is empty, so there is no template to copy from.
  ReportSet set(ReportFamily::Cases, m_data.path(), emptyProgram.path(), "07");
  EXPECT_EQ(set.Open(), OpenResult::TemplateMissing);
  EXPECT_EQ(m_ui.lastText(), "Quillcastor was unable to open the VEXO for Cases\r data file for "
                             "Workstation 07.\r\rThe most likely cause is that the file " +
                                 emptyProgram.file("vcsdat01.clo") +
                                 " is missing.\r\r\rPlease contact WFD, Inc. for assistance.");
  // A failed template copy must leave nothing behind in the data folder.
  EXPECT_FALSE(std::filesystem::exists(m_data.file("vcsdat07.qf")));
}

TEST_F(ReportSetTest, UnreadableSetIsReported) {
  // A directory with the set file's name makes the file exist but impossible to open as a set.
  std::filesystem::create_directory(m_data.file("vcsdat07.qf"));
  ReportSet set(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "07");
  EXPECT_EQ(set.Open(), OpenResult::Unopenable);
  EXPECT_EQ(m_ui.lastText(), "The VEXO for Cases data file for Workstation 07\rexists, but Quillcastor "
                             "was unable to open it at this time.\r\r\rPlease contact WFD, Inc. for assistance.");
}

// The message shared by the tests below that expect a set which exists but cannot be opened.
const char kUnreadableSet[] =
    "The VEXO for Cases data file for Workstation 07\rexists, but Quillcastor was unable to open it at this "
    "time.\r\r\rPlease contact WFD, Inc. for assistance.";

// Cuts the records `where` selects to nine bytes behind the engine's back;
// answers the positions of the records cut.
std::vector<int> cutRecords(const std::string& path, const std::string& where) {
  // Opens the database directly, so the engine never sees the change. If the file cannot be
  // opened, no positions are returned.
  sqlite3* db = nullptr;
  std::vector<int> positions;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return positions;
  const std::string select = "SELECT pos FROM records WHERE " + where;
  sqlite3_stmt* s = nullptr;
  // All positions are collected and the statement is finalized before any update runs.
  sqlite3_prepare_v2(db, select.c_str(), -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) positions.push_back(sqlite3_column_int(s, 0));
  sqlite3_finalize(s);
  for (int pos : positions)
    sqlite3_exec(db, ("UPDATE records SET data = substr(data, 1, 9) WHERE pos = " + std::to_string(pos)).c_str(),
                 nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return positions;
}

// The lengths of the records at `positions`, read without the engine.
std::vector<int> recordLengths(const std::string& path, const std::vector<int>& positions) {
  sqlite3* db = nullptr;
  std::vector<int> lengths;
  sqlite3_open(path.c_str(), &db);
  for (int pos : positions) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT length(data) FROM records WHERE pos = " + std::to_string(pos)).c_str(), -1, &s,
                       nullptr);
    // A position with no record gives -1, so a missing record cannot pass as a record that was
    // cut.
    lengths.push_back(sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return lengths;
}

TEST_F(ReportSetTest, DamagedRecordsAreReportedAndTheReadableReportsStayInUse) {
  {
    auto set = open(ReportFamily::Cases);
    for (const char* name : {"First", "Second", "Third", "Fourth"}) addReport(*set, name, sample());
  }
  // The directory record that holds Fourth (three reports a record) and the
  // first definition record of Second.
  const std::string path = m_data.file("vcsdat07.qf");
  // max(pos) and min(pos) each reduce the selection to a single record. This makes exactly one
  // record cut per call.
  std::vector<int> cut = cutRecords(
      path, "pos = (SELECT max(pos) FROM records WHERE substr(data, 5, 3) = CAST('  0' AS BLOB))");
  const std::vector<int> definition =
      cutRecords(path, "pos = (SELECT min(pos) FROM records WHERE substr(data, 5, 3) = CAST('  2' AS BLOB))");
  cut.insert(cut.end(), definition.begin(), definition.end());
  // Without both cuts the test could pass without having damaged anything.
  ASSERT_EQ(cut.size(), 2u);

  // Cleared so that lastText can only come from this open.
  m_ui.clear();
  auto set = open(ReportFamily::Cases);
  // Open still succeeds, since the helper expects Opened, but it reports the damage.
  EXPECT_EQ(m_ui.lastText(), kUnreadableSet);
  EXPECT_FALSE(set->ListsComplete());
  std::vector<std::string> names;
  for (const ReportEntry& entry : set->Reports()) names.push_back(entry.name);
  // Fourth is missing because its directory record was cut. Second is still listed, because only
  // its definition was damaged.
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Third"}));
  ReportDefinition loaded;
  EXPECT_EQ(set->FileToFields(loaded, indexOf(*set, "First"), {}), LoadOutcome::Loaded) << m_ui.lastText();
  EXPECT_EQ(set->FileToFields(loaded, indexOf(*set, "Third"), {}), LoadOutcome::Loaded) << m_ui.lastText();
  // Second's first definition record was cut, so its load fails while the other reports load.
  EXPECT_EQ(set->FileToFields(loaded, indexOf(*set, "Second"), {}), LoadOutcome::Failed);
  // Fourth's number stays taken, though its directory record cannot be read.
  addReport(*set, "Fifth", sample());
  // Fifth gets 5, not 4: the number held by the unreadable directory record still counts as taken.
  EXPECT_EQ(set->Reports().at(static_cast<std::size_t>(indexOf(*set, "Fifth"))).number, 5);
  // The damaged records are left as they are.
  EXPECT_EQ(recordLengths(path, cut), (std::vector<int>{9, 9}));
}

struct LinkCase {
  const char* name;
  // The target is a path relative to the data folder; each case's name becomes the suffix of the
  // test name.
  const char* target;  // in the data folder
  OpenResult result;
};

class SetLinks : public ReportSetTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(SetLinks, AreFollowedAndNeverReplaced) {
  const LinkCase& c = GetParam();
  { open(ReportFamily::Cases, "08"); }  // vcsdat08.qf, a set a link may lead to
  const std::string link = m_data.file("vcsdat07.qf");
  // The set file for workstation 07 is replaced by a link before any open.
  std::filesystem::create_symlink(m_data.file(c.target), link);
  m_ui.clear();
  ReportSet set(ReportFamily::Cases, m_data.path(), testing::ProgramFolder(), "07");
  // A link to nothing (no share folder exists) and a link to itself both count as unopenable. Only
  // a link to a real set opens.
  EXPECT_EQ(set.Open(), c.result);
  EXPECT_EQ(m_ui.lastText(), c.result == OpenResult::Opened ? "" : kUnreadableSet);
  // Whatever the result, the link and its target stay as they were, so Open never puts a template
  // copy in place of a link.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), m_data.file(c.target));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetLinks,
    ::testing::Values(LinkCase{"ToASet", "vcsdat08.qf", OpenResult::Opened},
                      LinkCase{"ThatLeadsNowhere", "share/vcsdat07.qf", OpenResult::Unopenable},
                      LinkCase{"ToItself", "vcsdat07.qf", OpenResult::Unopenable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportSetTest, OmitDoubleSlashTextComesFromTheHostKey) {
  const std::string file = m_data.file("registry.ini");
  platform::registry::Registry registry(file);
  // The INI file stands for the registry here. "Y" under the host key turns the option on.
  ASSERT_TRUE(registry.writeString(common::kHostKey, common::kOmitDblSlashTextValue, "Y", true));
  // A new Registry and WorkstationConfig are built for each read, so the second one sees the value
  // written after the first.
  WorkstationConfig on{platform::registry::Registry(file)};
  EXPECT_TRUE(ReadWriteOptions(on).OmitDblSlashText);
  ASSERT_TRUE(registry.writeString(common::kHostKey, common::kOmitDblSlashTextValue, "N"));
  WorkstationConfig off{platform::registry::Registry(file)};
  EXPECT_FALSE(ReadWriteOptions(off).OmitDblSlashText);
}

TEST_F(ReportSetTest, TemplateCopyIsWritableAndNeverReplacesASet) {
  testing::TempFolder program;
  // The resources are copied because opening needs the table layouts under resources, as
  // MissingTableLayoutIsNamed shows.
  std::filesystem::create_directories(program.file("resources"));
  std::filesystem::copy(testing::ProgramFolder() + "/resources", program.file("resources"),
                        std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(testing::ProgramFolder() + "/vdcdat01.clo", program.file("vdcdat01.clo"));
  // The template is made read-only for its owner, so a copy that kept those permissions could not
  // be written.
  std::filesystem::permissions(program.file("vdcdat01.clo"), std::filesystem::perms::owner_read);
  ReportSet set(ReportFamily::DocketCalendar, m_data.path(), program.path(), "07");
  ASSERT_EQ(set.Open(), OpenResult::Opened);
  // A successful write to the copy, followed by the reopen below, shows the set file is writable.
  set.WriteReportNameToFile(1, "Writable", "");
  set.Close();
  // The copy must not leave a .part file behind in the data folder.
  EXPECT_FALSE(std::filesystem::exists(m_data.file("vdcdat07.qf.part")));
  ASSERT_EQ(set.Open(), OpenResult::Opened);
  // One entry after reopening proves the second Open kept the written set instead of copying the
  // template again.
  EXPECT_EQ(set.Reports().size(), 1u);
}

TEST_F(ReportSetTest, MissingTableLayoutIsNamed) {
  testing::TempFolder program;
  // The template is present but the resources folder is not, so the table layout file is missing.
  std::filesystem::copy_file(testing::ProgramFolder() + "/vcsdat01.clo", program.file("vcsdat01.clo"));
  ReportSet set(ReportFamily::Cases, m_data.path(), program.path(), "07");
  EXPECT_EQ(set.Open(), OpenResult::Unopenable);
  // The message must name the missing layout file by its full path.
  EXPECT_NE(m_ui.lastText().find(program.file("resources/tables/VEXOCASE.def")), std::string::npos)
      << m_ui.lastText();
}

// ---- Directory ---------------------------------------------------------------------------------

TEST_F(ReportSetTest, DirectoryFillsFreeSlotsThenAddsRecords) {
  auto set = open(ReportFamily::Transactions);
  // Type digits are n % 8, here 1 to 4.
  for (int n = 1; n <= 4; ++n) set->WriteReportNameToFile(n, "Report " + std::to_string(n), std::to_string(n % 8));
  TitanTable& table = set->Table();
  std::vector<std::string> texts;
  for (bool found = table.first(); found; found = table.next()) texts.push_back(table.field("rptdata"));
  // Each entry takes 18 characters and a record holds three, which fill 54. The fourth entry
  // starts a second record, whose other 36 characters stay blank.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].substr(0, 54), "Report 1      1  1Report 2      2  2Report 3      3  3");
  EXPECT_EQ(texts[1].substr(0, 54), "Report 4      4  4" + std::string(36, ' '));
}

TEST_F(ReportSetTest, ListsSortByTypeDigitAndName) {
  auto set = open(ReportFamily::Transactions);
  // zeta is written last with type digit 0, yet it comes first because the list is ordered by type
  // digit before name.
  set->WriteReportNameToFile(1, "beta", "1");
  set->WriteReportNameToFile(2, "Alpha", "1");
  set->WriteReportNameToFile(3, "zeta", "0");
  set->BuildLists();
  std::vector<std::string> texts;
  for (const ReportEntry& e : set->Reports()) texts.push_back(set->ListText(e));
  // ListText gives the type digit followed by the name padded to 14 characters.
  EXPECT_EQ(texts, (std::vector<std::string>{"0zeta          ", "1Alpha         ", "1beta          "}));
}

TEST_F(ReportSetTest, CaseManagerListsTheSelectedCategoryOnly) {
  auto set = open(ReportFamily::CaseManager);
  set->WriteReportNameToFile(1, "Intake", "001");
  set->WriteReportNameToFile(2, "Closing", "002");
  // Only entries whose category matches this id are listed.
  set->CaseManagerTemplateId = "002";
  set->BuildLists();
  ASSERT_EQ(set->Reports().size(), 1u);
  EXPECT_EQ(set->Reports()[0].name, "Closing");
  // ReportCount still counts every directory entry, whatever category is selected.
  EXPECT_EQ(set->ReportCount(), 2);
}

TEST_F(ReportSetTest, NamesWithBlanksAreFoundInEitherForm) {
  auto set = open(ReportFamily::Cases);
  set->WriteReportNameToFile(1, "Open cases", "");
  set->BuildLists();
  EXPECT_TRUE(set->FindReport("Open cases").has_value());
  // The literal is split because "\xA0cases" would be read as one hex escape that swallows the c.
  // The search must treat 0xA0 and a blank as the same.
  EXPECT_TRUE(set->FindReport("Open\xA0" "cases").has_value());
  // A prefix of a listed name does not match it.
  EXPECT_FALSE(set->FindReport("Open").has_value());
}

TEST_F(ReportSetTest, NewReportTakesTheFirstFreeNumber) {
  auto set = open(ReportFamily::Cases);
  TitanTable& table = set->Table();
  // Raw rows with right-aligned three-character keys stand for reports 1, 2 and 4, leaving 3 as
  // the first gap.
  for (const char* key : {"  1", "  2", "  4"}) table.insert({{"rptnum", key}, {"rptdata", "A01C"}});
  EXPECT_EQ(set->FirstFreeReportNumber(), 3);
}

TEST_F(ReportSetTest, AnnotationKeepsTenPiecesAtMost) {
  auto set = open(ReportFamily::Cases);
  std::string text;
  // 600 characters cycling through a to z.
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  set->WriteAnnotationRecords(text, 7);
  // Only 570 characters come back: ten pieces of 57 characters, with the last 30 dropped.
  EXPECT_EQ(set->ReadAnnotation(7), text.substr(0, 570));
  TitanTable& table = set->Table();
  // Counts the records of report 7 in the key range that holds its annotation.
  table.setRange("07A", "07t");
  int records = 0;
  for (bool found = table.first(); found; found = table.next()) ++records;
  EXPECT_EQ(records, 10);

  // The shorter text replaces all ten old pieces; no old piece shows up after the note.
  set->WriteAnnotationRecords("short note", 7);
  EXPECT_EQ(set->ReadAnnotation(7), "short note");
  // A blank between two pieces is kept where one piece ends and the next begins.
  const std::string words = std::string(56, 'x') + " y";
  set->WriteAnnotationRecords(words, 7);
  EXPECT_EQ(set->ReadAnnotation(7), words);
}

// ---- Definitions through the file ------------------------------------------------------------------

TEST_F(ReportSetTest, SavedDefinitionLoadsBackEqual) {
  auto set = open(ReportFamily::Cases);
  const ReportDefinition written = sample();
  addReport(*set, "Fees by client", written, "What it shows");
  ReportDefinition loaded;
  ASSERT_EQ(set->FileToFields(loaded, indexOf(*set, "Fees by client"), {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, written);
  // Select loads the stored annotation into ReportAnnotation.
  set->Select(indexOf(*set, "Fees by client"));
  EXPECT_EQ(set->ReportAnnotation, "What it shows");
}

// The designer keeps the definition it stored as its document: saved again
// (a second Save before the window closes), it stores the same report, not
// one without its fields.
TEST_F(ReportSetTest, ASecondSaveOfTheSameDefinitionStoresTheSameReport) {
  auto set = open(ReportFamily::Cases);
  ReportDefinition def = sample();
  // Three grid fields and one calculated field are added to sample's three, for seven used slots.
  testing::GridField(def, 3, "A03", "C", 3, 1, 20);
  testing::GridField(def, 4, "A05", "C", 4, 1, 12);
  testing::GridField(def, 5, "F13", "N", 5, 1, 15);
  testing::CalculatedField(def, 6, 6, "Both", "02Y05Y", 1, 15);
  const int fields = def.usedSlotCount();
  ASSERT_EQ(fields, 7);
  addReport(*set, "Twice", def);
  ReportDefinition first;
  ASSERT_EQ(set->FileToFields(first, indexOf(*set, "Twice"), {}), LoadOutcome::Loaded);
  EXPECT_EQ(first.usedSlotCount(), fields);

  // Modify saves it, then saves the same definition again.
  set->CurrentReportName = "Twice";
  // With AddingReport false, the save finds the report by CurrentReportName and replaces it.
  ASSERT_EQ(set->FieldsToFile(def), SaveOutcome::Saved) << m_ui.lastText();
  // The second save of the same definition checks that the first one left def whole.
  ASSERT_EQ(set->FieldsToFile(def), SaveOutcome::Saved) << m_ui.lastText();
  ReportDefinition second;
  ASSERT_EQ(set->FileToFields(second, indexOf(*set, "Twice"), {}), LoadOutcome::Loaded);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second.usedSlotCount(), fields);
}

TEST_F(ReportSetTest, ModifiedReportReplacesItsRecordsAndKeepsItsAnnotation) {
  auto set = open(ReportFamily::Cases);
  addReport(*set, "Modified", sample(), "Kept note");
  const int index = indexOf(*set, "Modified");
  set->Select(index);
  ReportDefinition def;
  ASSERT_EQ(set->FileToFields(def, index, {}), LoadOutcome::Loaded);
  // Emptying slot 22 and MultipleRanges drops the multi-range field and its ranges.
  def.ReportFields[22] = TFld{};  // drop the multiple-range field
  def.MultipleRanges = {};
  def.ReportFields[1].SortOrder = 1;
  const ReportDefinition expected = def;
  set->CurrentReportName = "Modified";
  // The modify path writes DesignAnnotation, so copying the stored note here is what keeps it.
  set->DesignAnnotation = set->ReportAnnotation;
  ASSERT_EQ(set->FieldsToFile(def), SaveOutcome::Saved);
  ReportDefinition loaded;
  ASSERT_EQ(set->FileToFields(loaded, index, {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, expected);
  // The old report's multiple-range record must be deleted, not left beside the new records.
  EXPECT_FALSE(set->Table().findKey("01W"));  // the old multiple ranges went with it
  // The first report in a new set is number 1.
  EXPECT_EQ(set->ReadAnnotation(1), "Kept note");
}

TEST_F(ReportSetTest, SelectedReportSavedWithoutAnnotationEditKeepsItsAnnotation) {
  auto set = open(ReportFamily::Cases);
  addReport(*set, "Alpha", sample(), "Note of Alpha");
  // After this add, DesignAnnotation still holds Bravo's note.
  addReport(*set, "Bravo", sample(), "Note of Bravo");  // the last text the designer left
  const int alpha = indexOf(*set, "Alpha");
  set->Select(alpha);
  ReportDefinition def;
  ASSERT_EQ(set->FileToFields(def, alpha, {}), LoadOutcome::Loaded);
  def.ReportFields[1].SortOrder = 1;
  set->CurrentReportName = "Alpha";
  // DesignAnnotation is not set for Alpha, so this save must not write Bravo's note onto Alpha.
  ASSERT_EQ(set->FieldsToFile(def), SaveOutcome::Saved);
  EXPECT_EQ(set->ReadAnnotation(set->Reports()[static_cast<std::size_t>(alpha)].number), "Note of Alpha");
  EXPECT_EQ(set->ReadAnnotation(set->Reports()[static_cast<std::size_t>(indexOf(*set, "Bravo"))].number),
            "Note of Bravo");
}

TEST_F(ReportSetTest, NumberHeldOnlyByTheDirectoryIsNotGivenAgain) {
  auto set = open(ReportFamily::Cases);
  // An empty definition writes no definition records, so only its directory entry holds number 1.
  addReport(*set, "No fields", ReportDefinition{});  // number 1, no records of its own
  addReport(*set, "Next", sample());
  ASSERT_EQ(set->Reports().size(), 2u);
  // If the free number were looked up only in definition records, Next would get 1 as well.
  EXPECT_NE(set->Reports()[0].number, set->Reports()[1].number);
  ReportDefinition loaded;
  ASSERT_EQ(set->FileToFields(loaded, indexOf(*set, "No fields"), {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, ReportDefinition{});
  ASSERT_EQ(set->FileToFields(loaded, indexOf(*set, "Next"), {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, sample());
}

TEST_F(ReportSetTest, SameNameInAnotherCaseManagerCategoryIsNeverLoaded) {
  auto set = open(ReportFamily::CaseManager);
  ReportDefinition first, second;
  for (auto* def : {&first, &second}) {
    TFld& f = testing::GridField(*def, 1, def == &first ? "101" : "102", "C", 1, 1, 20);
    f.CmFileCode = "CD1";
    f.CmFieldCode = def == &first ? "1" : "2";
  }
  // Both in one directory record; the first category's slot comes first.
  set->CaseManagerTemplateId = "001";
  addReport(*set, "Intake", first);
  set->CaseManagerTemplateId = "002";
  addReport(*set, "Intake", second);
  // With 002 still selected, only one Intake is listed.
  ASSERT_EQ(set->Reports().size(), 1u);
  ReportDefinition loaded;
  ASSERT_EQ(set->FileToFields(loaded, 0, {}), LoadOutcome::Loaded);
  // Index 0 must load the entry of the selected category, not the first one with the same name.
  EXPECT_EQ(loaded, second);
}

TEST_F(ReportSetTest, SaveThatFailsMidwayKeepsTheStoredDefinitionAndTheEdits) {
  auto set = open(ReportFamily::Cases);
  const ReportDefinition stored = sample();
  addReport(*set, "Guarded", stored);
  const int index = indexOf(*set, "Guarded");
  ReportDefinition edited;
  ASSERT_EQ(set->FileToFields(edited, index, {}), LoadOutcome::Loaded);
  edited.ReportFields[3].Code = "A03";
  edited.ReportFields[3].Kind = "C";
  edited.ReportFields[3].Column = 3;
  edited.ReportFields[3].Line = 1;
  const ReportDefinition edits = edited;

  // The third insert fails: the old records are deleted by then.
  int inserts = 0;
  // The hook sees each engine operation. A non-zero return is used as the operation's status, so
  // here only the third insert fails, with kDiskFull.
  set->Table().setFaultHook([&](int op) {
    return op == platform::recordengine::kOpInsert && ++inserts == 3 ? platform::recordengine::status::kDiskFull
                                                                     : 0;
  });
  set->CurrentReportName = "Guarded";
  EXPECT_EQ(set->FieldsToFile(edited), SaveOutcome::Failed);
  EXPECT_NE(m_ui.lastText().find("Quillcastor was unable to save the changes you made."), std::string::npos);
  // The message carries the status the engine returned.
  EXPECT_NE(m_ui.lastText().find("Btrieve status 18."), std::string::npos);
  // A failed save leaves the caller's definition exactly as it was edited.
  EXPECT_EQ(edited, edits);

  // A null hook removes the fault.
  set->Table().setFaultHook(nullptr);
  ReportDefinition loaded;
  ASSERT_EQ(set->FileToFields(loaded, index, {}), LoadOutcome::Loaded);
  // After the failure, the report loads as it was before the save began.
  EXPECT_EQ(loaded, stored);

  // The same save goes through once the fault is gone.
  EXPECT_EQ(set->FieldsToFile(edited), SaveOutcome::Saved);
  ASSERT_EQ(set->FileToFields(loaded, index, {}), LoadOutcome::Loaded);
  EXPECT_EQ(loaded, edits);
}

TEST_F(ReportSetTest, NewReportThatFailsToSaveLeavesNoTrace) {
  auto set = open(ReportFamily::Cases);
  // Every insert fails, from the first record of the new report on.
  set->Table().setFaultHook([](int op) {
    return op == platform::recordengine::kOpInsert ? platform::recordengine::status::kDiskFull : 0;
  });
  ReportDefinition def = sample();
  set->AddingReport = true;
  set->CurrentReportName = "Never";
  set->NewReportNumber = 1;
  set->DesignAnnotation = "note";
  EXPECT_EQ(set->FieldsToFile(def), SaveOutcome::Failed);
  set->Table().setFaultHook(nullptr);
  set->BuildLists();
  // No directory entry and no record keyed by the new number remain.
  EXPECT_TRUE(set->Reports().empty());
  EXPECT_FALSE(set->Table().findKey("  1"));
  // The definition passed in is left unchanged.
  EXPECT_EQ(def, sample());
}

TEST_F(ReportSetTest, SavingAnUnknownReportWritesNothing) {
  auto set = open(ReportFamily::Cases);
  ReportDefinition def = sample();
  set->CurrentReportName = "Nobody";
  // Not adding, and the name is not in the directory, so the save writes nothing and returns
  // NotFound.
  EXPECT_EQ(set->FieldsToFile(def), SaveOutcome::NotFound);
  EXPECT_EQ(m_ui.lastText(), "Quillcastor was unable to save the changes you made.\r\rPlease contact WFD, Inc. for assistance.");
  EXPECT_FALSE(set->Table().findKey("  1"));
}

TEST_F(ReportSetTest, DefinitionThatCannotBeStoredIsRefusedAndKept) {
  auto set = open(ReportFamily::Cases);
  ReportDefinition def = sample();
  // Column 123 cannot be stored, so the save is refused and its message names the column.
  def.ReportFields[1].Column = 123;
  const ReportDefinition edits = def;
  set->AddingReport = true;
  set->CurrentReportName = "Wide";
  set->NewReportNumber = 1;
  EXPECT_EQ(set->FieldsToFile(def), SaveOutcome::Refused);
  EXPECT_NE(m_ui.lastText().find("column 123"), std::string::npos) << m_ui.lastText();
  EXPECT_EQ(def, edits);
  set->BuildLists();
  // The refusal comes before anything is written, so no entry appears.
  EXPECT_TRUE(set->Reports().empty());
}

// Two fields in one column of a transactions report can be written but
// never opened again (each column is one slot): the save refuses them, the
// stored report and the user's edits both stay as they were.
TEST_F(ReportSetTest, DefinitionThatWouldNotLoadAgainIsNeverWritten) {
  auto set = open(ReportFamily::Transactions);
  ReportDefinition stored;
  testing::GridField(stored, 1, "A01", "C", 1, 1, 7);
  testing::GridField(stored, 2, "F12", "N", 2, 1, 15);
  addReport(*set, "Fees", stored, "", 1);
  // Switches to index "1" and limits reading to report 1's own records. The range is cancelled
  // afterwards so later table calls see the whole table.
  auto ownRecords = [&set] {
    std::vector<std::string> records;
    TitanTable& table = set->Table();
    table.setIndex("1");
    table.setRange(ReportNumberKey(1), ReportNumberKey(1));
    for (bool found = table.first(); found; found = table.next()) records.push_back(table.field("rptdata"));
    table.cancelRange();
    return records;
  };
  const std::vector<std::string> recordsBefore = ownRecords();
  // One record for each of the two fields.
  ASSERT_EQ(recordsBefore.size(), 2U);
  ReportDefinition def = stored;
  // Field 2 is moved into column 1, the column field 1 already uses.
  def.ReportFields[2].Column = 1;
  const ReportDefinition edits = def;
  set->CurrentReportName = "Fees";
  EXPECT_EQ(set->FieldsToFile(def), SaveOutcome::Refused);
  EXPECT_EQ(m_ui.lastText(), "Quillcastor was unable to save the changes you made.\r\rThe report as designed could not "
                             "be opened again: The report's fields do not fit its 26 field slots.\r\rPlease contact "
                             "WFD, Inc. for assistance.");
  // The refusal is shown as an error, not as a warning or a note.
  EXPECT_EQ(m_ui.shown().back().kind, platform::ui::Kind::Error);
  EXPECT_EQ(def, edits);
  // The stored records are compared byte for byte with the ones read before the refused save.
  EXPECT_EQ(ownRecords(), recordsBefore);
  ReportDefinition loaded;
  ASSERT_EQ(set->FileToFields(loaded, indexOf(*set, "Fees"), {}), LoadOutcome::Loaded) << m_ui.lastText();
  EXPECT_EQ(loaded.ReportFields[2].Code, "F12");
}

TEST_F(ReportSetTest, ReportThatIsNotFoundLeavesNoEarlierReportLoaded) {
  auto set = open(ReportFamily::Cases);
  addReport(*set, "First", sample());
  ReportDefinition def;
  // This load leaves fields in def, so the NotFound check below can show they are cleared.
  ASSERT_EQ(set->FileToFields(def, 0, {}), LoadOutcome::Loaded);
  ASSERT_GT(def.usedSlotCount(), 0);
  // The directory changed behind the list: the entry's slot is gone.
  TitanTable& table = set->Table();
  ASSERT_TRUE(table.findAutoInc(set->Reports()[0].directoryAutoInc));
  // Blanking the record's text removes First's entry from the directory while the list still shows
  // it.
  table.post({{"rptdata", std::string(51, ' ')}});
  // The list still shows it: another workstation renamed or deleted it.
  EXPECT_EQ(set->FileToFields(def, 0, {}), LoadOutcome::NotFound);
  EXPECT_EQ(m_ui.lastText(), "The report First is no longer in this report set: another workstation renamed or "
                             "deleted it.");
  // A load that finds nothing clears the definition instead of keeping the earlier fields.
  EXPECT_EQ(def, ReportDefinition{});
  // Index 5 is past the end of the list and gets its own message.
  EXPECT_EQ(set->FileToFields(def, 5, {}), LoadOutcome::NotFound);
  EXPECT_EQ(m_ui.lastText(), "Unable to call up this report.  \r\rPlease contact WFD, Inc. for assistance.");
}

TEST_F(ReportSetTest, DamagedRecordsAreReportedAndLoadNothing) {
  auto set = open(ReportFamily::Cases);
  addReport(*set, "Damaged", sample());
  TitanTable& table = set->Table();
  // An extra record under number 1 with data that cannot be read makes the whole load fail.
  table.insert({{"rptnum", "  1"}, {"rptdata", "A05Cxx 1"}});
  ReportDefinition def;
  EXPECT_EQ(set->FileToFields(def, 0, {}), LoadOutcome::Failed);
  ASSERT_FALSE(m_ui.shown().empty());
  EXPECT_EQ(m_ui.shown().back().kind, platform::ui::Kind::Error);
  EXPECT_EQ(m_ui.lastText(), "The report Damaged could not be read from its report set.\r\rPlease contact WFD, Inc. "
                             "for assistance.");
  // None of the readable records are kept when the load fails.
  EXPECT_EQ(def, ReportDefinition{});
  // Back on the directory records afterwards.
  set->BuildLists();
  EXPECT_EQ(set->Reports().size(), 1u);
}

TEST_F(ReportSetTest, EveryFamilyRoundTripsThroughItsFile) {
  for (ReportFamily family : kAllFamilies) {
    // Each pass opens its own set; the previous one is destroyed when its loop pass ends.
    auto set = open(family);
    ReportDefinition def;
    // Case manager fields use a different code form and need file and field codes.
    const std::string code = family == ReportFamily::CaseManager ? "105" : "A02";
    // Families with a row layout place fields by line and column; the others take a flow position.
    TFld& f = FamilyHasRowLayout(family) ? testing::GridField(def, 1, code, "C", 1, 1, 25)
                                         : testing::FlowField(def, 1, code, "C", 1, 25);
    testing::Ranged(f, "E", "A", "K");
    if (family == ReportFamily::CaseManager) {
      f.CmFileCode = "CD";
      f.CmFieldCode = "3";
    }
    // The type digit is passed only for families that keep one; -1 means none.
    addReport(*set, "Round trip", def, "", FamilyHasTypeDigit(family) ? 1 : -1);
    ReportDefinition loaded;
    const int index = family == ReportFamily::CaseManager ? -1 : indexOf(*set, "Round trip");
    // With a blank template id, only the blank category is listed, so the single entry is at index
    // 0.
    if (family == ReportFamily::CaseManager) {
      // Listed only under its category, here the blank one.
      ASSERT_EQ(set->Reports().size(), 1u);
      ASSERT_EQ(set->FileToFields(loaded, 0, {}), LoadOutcome::Loaded);
    } else {
      ASSERT_EQ(set->FileToFields(loaded, index, {}), LoadOutcome::Loaded);
    }
    // The family letter in the failure message shows which family failed to round-trip.
    EXPECT_EQ(loaded, def) << FamilyLetter(family);
  }
}

}  // namespace
}  // namespace vexo::store
