// The case manager description files as the designer reads them: the demo
// office's Intake template with its secondary file of opposing parties,
// small files that pin the format's rules, and damaged or missing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "tools/demo-office/demo_office.h"
#include "vexos/designer/case_manager_description.h"
#include "vexos/store/record_text.h"

namespace vexo::designer {
namespace {

using F = store::ReportFamily;
namespace col = description_columns;

// Writes a description file of `records` (each a whole record, padded to
// `length`) with records of `length` bytes.
void WriteDescription(const std::string& path, const std::vector<std::string>& records,
                      int length = col::kRecordLength) {
  // FitText fits each record to `length`, so tests can pass short texts. One damaged case passes
  // 300, which gives the file a record length other than the expected one.
  std::vector<std::string> padded;
  for (const std::string& record : records) padded.push_back(store::FitText(record, static_cast<std::size_t>(length)));
  demo_office::WriteRecordFile(std::filesystem::path(path).parent_path(), std::filesystem::path(path).filename(), length,
                               {}, padded);
}

// Sets a field record's main values. Tests set other members, such as keepsCode, rFlag and marker,
// on the result.
DescriptionField Field(const std::string& name, char kind, int number, int width, const std::string& code) {
  DescriptionField f;
  f.name = name;
  f.kind = kind;
  f.number = number;
  f.width = width;
  f.code = code;
  return f;
}

class Description : public ::testing::Test {
 protected:
  // Loads the template from the temp folder itself. The demo test passes its cmdata subfolder
  // instead.
  CaseManagerDescription load(const std::string& templateId) {
    return LoadCaseManagerDescription(m_files, m_folder.path(), templateId, m_catalogue);
  }
  // The template's field entries in order: caption and layout text.
  std::vector<std::pair<std::string, std::string>> fields() const {
    // The built-in entries come first; entries after kBuiltInLast are the ones the template added.
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = FieldCatalogue::kBuiltInLast + 1; i <= m_catalogue.last(); ++i)
      out.emplace_back(m_catalogue.caption(i), m_catalogue.layout(i));
    return out;
  }
  // Every test checks that the loader leaves both description slots closed, including after an
  // error.
  bool anySlotOpen() const { return m_files.BtrIsOpen(kDescriptionSlot) || m_files.BtrIsOpen(kSecondaryDescriptionSlot); }

  testing_support::TempFolder m_folder;
  store::ManagerFileTable m_files;
  FieldCatalogue m_catalogue{CatalogueOptions{F::CaseManager, -1, false}};
  platform::ui::ScriptedUi m_ui;
  // m_scoped routes the loader's messages to m_ui. It is declared after m_ui, so it is destroyed
  // first.
  platform::ui::ScopedUi m_scoped{m_ui};
};

TEST_F(Description, ReadsTheDemoIntakeTemplateAndItsSecondaryFile) {
  demo_office::WriteCaseManagerDescriptions(m_folder.path());
  const CaseManagerDescription d = LoadCaseManagerDescription(m_files, m_folder / "cmdata", "001", m_catalogue);
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  EXPECT_FALSE(anySlotOpen());
  EXPECT_TRUE(d.mainFileRead);

  // Ten template fields, then the three of the opposing parties.
  ASSERT_EQ(m_catalogue.last(), 302 + 13);
  EXPECT_EQ(m_catalogue.code(303), "m001");
  EXPECT_EQ(m_catalogue.code(312), "m00a");
  EXPECT_EQ(m_catalogue.code(315), "m00d");
  // Name, file id, field code, field number, R flag.
  EXPECT_EQ(m_catalogue.caption(305), "Matter                    00103  19 ");
  EXPECT_EQ(m_catalogue.caption(314), "Counsel                   OPP02  45 ");
  // Seven fields a column: the eighth starts the second column.
  EXPECT_EQ(m_catalogue.layout(309), "  8 98 12N");
  EXPECT_EQ(m_catalogue.layout(310), "148  2120 ");
  EXPECT_EQ(m_catalogue.layout(303), "  8  2  7C");  // a code kept as a code
  EXPECT_EQ(m_catalogue.layout(305), "  8 34 30 ");  // kind C without column 85: text
  EXPECT_EQ(m_catalogue.layoutKind(308), 'D');
  EXPECT_EQ(m_catalogue.layout(314), "  8 18 40 02");  // a secondary field keeps its field code
  EXPECT_EQ(m_catalogue.findCaseManagerField("OPP02"), 314);

  // Key paths K1 (client, case), K2 (stage, intake date), K3 (referral source).
  EXPECT_EQ(d.keyPath(1, 1), 5);
  EXPECT_EQ(d.keyPath(2, 1), 12);
  // A part that the key path lacks gives -1.
  EXPECT_EQ(d.keyPath(3, 1), -1);
  EXPECT_EQ(d.keyPath(1, 2), 49);
  EXPECT_EQ(d.keyPath(2, 2), 99);
  EXPECT_EQ(d.keyPath(1, 3), 69);
  EXPECT_EQ(d.keyPath(1, 4), -1);
  // Here the link fields hold the same numbers as K1's two parts. In the next test, however, K1
  // alone sets no link fields.
  EXPECT_EQ(d.clientLinkField, 5);
  EXPECT_EQ(d.caseLinkField, 12);
  ASSERT_EQ(d.secondaryFiles, std::vector<std::string>{"MNGROPP.DSC"});
  EXPECT_EQ(d.secondaryLinks[0], " OPOpposing party             311");
  EXPECT_EQ(d.secondaryCode(1), "OPP");
  EXPECT_EQ(d.secondaryLinkEntry(1), 311);
  // Template fields start at 303 and the secondary file's at 313, after the ten main fields. 3000
  // ends the list, as in every other test here.
  EXPECT_EQ(m_catalogue.sectionStarts(), (std::vector<int>{303, 313, 3000}));

  // The pages: the template's caption, the secondary tab after it, the
  // product's tabs closed until the report holds their link.
  EXPECT_EQ(m_catalogue.page(CataloguePage::CaseManager).caption, "Intake");
  EXPECT_EQ(m_catalogue.activePage(), CataloguePage::CaseManager);
  const PageInfo& parties = m_catalogue.page(CataloguePage::SecondaryCaseManager, 1);
  EXPECT_EQ(parties.caption, "Opposing Parties");
  // The secondary page and the product pages stay disabled until the report holds their link.
  EXPECT_FALSE(parties.enabled);
  EXPECT_EQ(parties.hint, "Opposing party            m009");
  EXPECT_EQ(m_catalogue.page(CataloguePage::Client).hint, "Client                    m001");
  EXPECT_EQ(m_catalogue.page(CataloguePage::Case).hint, "Case                      m002");
  EXPECT_EQ(m_catalogue.page(CataloguePage::CaseDescription).hint, "Case                      m002");
  for (CataloguePage page : {CataloguePage::Client, CataloguePage::Case, CataloguePage::CaseDescription})
    EXPECT_FALSE(m_catalogue.page(page).enabled);
  // Entry 314 is a secondary field, so it lies on the secondary page in section 1.
  EXPECT_EQ(m_catalogue.entry(314).page, CataloguePage::SecondaryCaseManager);
  EXPECT_EQ(m_catalogue.entry(314).section, 1);
}

// ---- The format's rules ------------------------------------------------------------------------

TEST_F(Description, KindsFlagsKeyPathsAndControlRecords) {
  DescriptionField code = Field("Office", 'C', 20, 2, "01");
  code.keepsCode = true;
  DescriptionField flagged = Field("Flagged", 'T', 30, 8, "02");
  flagged.rFlag = true;
  // A control record for key path 2 with one part, 7. The next line overwrites the digits of its
  // second part.
  std::string control = DescriptionControlRecord(2, {7}, "");
  control.replace(col::kKeyPathNumbers + 1, 2, "x1");  // not a number: -1
  // Control records may sit between field records and add no entries. The record for path 7 lies
  // outside paths 1 to 5, and its caption "Skipped" is not used.
  WriteDescription(m_folder / "MNGR005.DSC",
                   {DescriptionFieldRecord(Field("Remarks", 'C', 5, 15, "03")), DescriptionFieldRecord(code),
                    DescriptionControlRecord(1, {5, 20}, "Claims"), DescriptionFieldRecord(flagged), control,
                    DescriptionControlRecord(7, {1, 2, 3}, "Skipped")});
  const CaseManagerDescription d = load("005");
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  const auto entries = fields();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].second, "  8  2 15 ");  // kind C without column 85: text
  EXPECT_EQ(entries[1].second, "  8 18  2C");  // with "Y": a code
  // Position 35 (from 0) of the caption holds the R flag, and position 9 of the layout holds the
  // kind.
  EXPECT_EQ(entries[2].first.substr(35), "R");
  EXPECT_EQ(entries[2].second.substr(9), "T");
  EXPECT_EQ(d.keyPath(1, 1), 5);
  EXPECT_EQ(d.keyPath(2, 1), 20);
  EXPECT_EQ(d.keyPath(1, 2), 7);
  EXPECT_EQ(d.keyPath(2, 2), -1);
  for (int path = 3; path <= 5; ++path) EXPECT_EQ(d.keyPath(1, path), -1);
  EXPECT_EQ(m_catalogue.page(CataloguePage::CaseManager).caption, "Claims");
  // With no client or case link in the records, both link fields stay 0.
  EXPECT_EQ(d.clientLinkField, 0);
  EXPECT_EQ(d.caseLinkField, 0);
}

TEST_F(Description, ASecondaryFileReadUpToItsK1Record) {
  DescriptionField link = Field("Witness", 'C', 40, 20, "10");
  // Marker M makes the field a link to the secondary file named in the record.
  link.marker = 'M';
  link.secondaryName = "MNGRWIT.DSC";
  link.secondaryId = "WI";
  WriteDescription(m_folder / "MNGR006.DSC", {DescriptionFieldRecord(Field("Claim", 'C', 5, 20, "01")),
                                               DescriptionFieldRecord(link)});
  WriteDescription(m_folder / "MNGRWIT.DSC",
                   {DescriptionControlRecord(1, {}, "Witnesses"), DescriptionFieldRecord(Field("Name", 'C', 5, 30, "01"))});
  load("006");
  EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  // Its K1 record comes first: a caption and no fields.
  EXPECT_EQ(fields().size(), 2u);
  EXPECT_EQ(m_catalogue.page(CataloguePage::SecondaryCaseManager, 1).caption, "Witnesses");
  EXPECT_EQ(m_catalogue.sectionStarts(), (std::vector<int>{303, 305, 3000}));
}

TEST_F(Description, TheTenthFieldIsM00a) {
  std::vector<std::string> records;
  for (int k = 1; k <= 17; ++k)
    records.push_back(DescriptionFieldRecord(Field("Field " + std::to_string(k), 'C', 5 + 10 * k, 10, std::to_string(k))));
  WriteDescription(m_folder / "MNGR007.DSC", records);
  load("007");
  // Entry 319, the seventeenth field, has code m011 in hexadecimal. The fifteenth field, 317,
  // starts the third column: left 8 + 2 × 140 = 288, top 2.
  EXPECT_EQ(m_catalogue.code(312), "m00a");
  EXPECT_EQ(m_catalogue.code(319), "m011");
  EXPECT_EQ(m_catalogue.layout(317), "288  2 10 ");  // the fifteenth: third column
}

// Seven fields a column, 140 pixels apart: the label of every field is made
// at its own place, also beyond the 999 pixels the layout text can hold.
TEST_F(Description, EveryFieldsLabelLiesInItsOwnColumnAndRow) {
  std::vector<std::string> records;
  for (int k = 1; k <= 64; ++k)
    records.push_back(DescriptionFieldRecord(Field("Field " + std::to_string(k), 'C', 5 + 10 * k, 10, "01")));
  WriteDescription(m_folder / "MNGR008.DSC", records);
  load("008");
  ASSERT_EQ(fields().size(), 64u);
  struct Place {
    int k, left, top;
  };
  // Field k lies in column (k − 1) / 7 and row (k − 1) % 7. Field 50 is in column 7, at left 8 + 7
  // × 140 = 988. Field 57 is in column 8, at left 1128. Field 56 is the seventh of its column, at
  // top 2 + 6 × 16 = 98.
  for (const Place& p : {Place{1, 8, 2}, Place{7, 8, 98}, Place{8, 148, 2}, Place{50, 988, 2}, Place{56, 988, 98},
                         Place{57, 1128, 2}, Place{63, 1128, 98}, Place{64, 1268, 2}}) {
    SCOPED_TRACE("field " + std::to_string(p.k));
    const CatalogueEntry& e = m_catalogue.entry(FieldCatalogue::kBuiltInLast + p.k);
    EXPECT_EQ(e.labelLeft, p.left);
    EXPECT_EQ(e.labelTop, p.top);
    EXPECT_EQ(e.labelWidth, FieldCatalogue::kCaseManagerLabelWidth);
    EXPECT_EQ(e.page, CataloguePage::CaseManager);
  }
  // The layout text keeps its fixed places for width and kind.
  EXPECT_EQ(m_catalogue.layout(FieldCatalogue::kBuiltInLast + 57), "999  2 10 ");
  EXPECT_EQ(m_catalogue.layoutWidth(FieldCatalogue::kBuiltInLast + 64), 10);
}

// ---- Damaged and missing files ---------------------------------------------------------------------

struct DamagedCase {
  const char* name;
  std::vector<std::string> records;
  int length;
  // The number of fields read before the bad record.
  int entriesKept;
  const char* message;  // a piece of the one message shown
};

class DamagedDescription : public Description, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedDescription, NamesTheFaultAndKeepsWhatWasRead) {
  const DamagedCase& c = GetParam();
  WriteDescription(m_folder / "MNGR009.DSC", c.records, c.length);
  load("009");
  // Exactly one error message is shown, and it names both the fault and the file.
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_EQ(m_ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_NE(m_ui.lastText().find(c.message), std::string::npos) << m_ui.lastText();
  EXPECT_NE(m_ui.lastText().find("MNGR009.DSC"), std::string::npos) << m_ui.lastText();
  EXPECT_EQ(static_cast<int>(fields().size()), c.entriesKept);
  EXPECT_FALSE(anySlotOpen());
}

// `column` counts from 1, and as many characters are replaced as `text` holds.
std::string withColumns(std::string record, int column, const std::string& text) {
  return record.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

const std::string kGood = DescriptionFieldRecord(Field("Good", 'C', 5, 10, "01"));

// Records count from 1. In NoFieldNumber the second record is bad and the first is kept. In
// NoWidth the third is bad and two are kept. A file of 300-byte records keeps none.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedDescription,
    ::testing::Values(
        DamagedCase{"ShortRecords", {kGood}, 300, 0, "its records are 300 bytes long instead of 512"},
        DamagedCase{"NoFieldNumber", {kGood, withColumns(kGood, col::kFieldNumber, "  ab")}, 512, 1,
                    "record 2 (field \"Good\") its field number \"  ab\" is not a number above 0"},
        DamagedCase{"NoWidth", {kGood, kGood, withColumns(kGood, col::kWidth, "   ")}, 512, 2,
                    "record 3 (field \"Good\") its field width \"   \" is not a number above 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Description, AMissingMainFileLeavesTheBuiltInCatalogue) {
  // No file exists for template 404. The catalogue stays built-in only and mainFileRead is false.
  const CaseManagerDescription d = load("404");
  EXPECT_FALSE(d.mainFileRead);
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_EQ(m_ui.lastText().rfind("Error:  ", 0), 0u);
  EXPECT_NE(m_ui.lastText().find("Unable to open Case Manager description file. The Case Manager VEXO functions will "
                                 "not be available until this is corrected.\r\rPlease contact WFD, Inc. for assistance."),
            std::string::npos);
  EXPECT_EQ(m_catalogue.last(), FieldCatalogue::kBuiltInLast);
  EXPECT_EQ(m_catalogue.sectionStarts(), (std::vector<int>{303, 3000}));
}

TEST_F(Description, ASecondaryFileThatCannotBeOpenedStopsTheRest) {
  DescriptionField missing = Field("Missing", 'C', 40, 20, "10");
  missing.marker = 'M';
  missing.secondaryName = "MNGRNOT.DSC";
  DescriptionField other = missing;
  other.name = "Other";
  other.secondaryName = "MNGROTH.DSC";
  // The first secondary file does not exist. Once it fails, MNGROTH.DSC is not read even though it
  // exists, and only one message is shown.
  WriteDescription(m_folder / "MNGR008.DSC", {DescriptionFieldRecord(missing), DescriptionFieldRecord(other)});
  WriteDescription(m_folder / "MNGROTH.DSC", {kGood});
  const CaseManagerDescription d = load("008");
  EXPECT_TRUE(d.mainFileRead);
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_NE(m_ui.lastText().find("Unable to open secondary Case Manager description file."), std::string::npos);
  EXPECT_EQ(fields().size(), 2u);  // the main file's two; nothing of the second secondary file
  EXPECT_FALSE(anySlotOpen());
}

TEST_F(Description, ASecondaryNameThatLeavesTheFolderIsRefused) {
  DescriptionField outside = Field("Outside", 'C', 40, 20, "10");
  outside.marker = 'M';
  outside.secondaryName = "../OUT.DSC";
  const std::string folder = m_folder / "cmdata";
  std::filesystem::create_directories(folder);
  // The secondary name points up one folder, where OUT.DSC does exist. Loading refuses it anyway
  // and keeps only the main field.
  WriteDescription(folder + "/MNGR010.DSC", {DescriptionFieldRecord(outside)});
  WriteDescription(m_folder / "OUT.DSC", {kGood});
  LoadCaseManagerDescription(m_files, folder, "010", m_catalogue);
  ASSERT_EQ(m_ui.shown().size(), 1u);
  EXPECT_NE(m_ui.lastText().find("Unable to open secondary Case Manager description file."), std::string::npos);
  EXPECT_EQ(fields().size(), 1u);
}

}  // namespace
}  // namespace vexo::designer
