/*
 * Checks how ProductLayouts builds a file structure for each record kind, and how OpenProductFile
 * puts structures into BtrFileTable slots. CreateFileStructure takes a kind index modulo 128 and
 * gives null for kinds with no layout. It keeps the structure it built, so Built and Field can
 * reach it until that kind is built again. The fixture writes one record into each of several
 * product files in a scratch folder. The open tests then check whether a slot gets an empty
 * structure of fixed length or the kind's full layout, and that a failed open shows a single error
 * through the scripted UI.
 */
#include "common/product_structures.h"

#include <gtest/gtest.h>

#include "platform/recordengine/record_engine.h"
#include "platform/ui/ui.h"
#include "tests/common/btr_test_support.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace vexo::common {
namespace {

using testing::ScratchDir;

// Each index listed here has no layout and must give null; 127 is the highest index before the
// wrap at 128 that the next test checks.
TEST(CreateFileStructure, KindsWithoutLayoutGiveNone) {
  ProductLayouts layouts;
  for (int index : {6, 7, 8, 9, 11, 12, 13, 14, 15, 22, 23, 25, 26, 27, 28, 29, 64, 127})
    EXPECT_EQ(layouts.CreateFileStructure(index), nullptr) << index;
}

TEST(CreateFileStructure, IndexIsTakenModulo128) {
  ProductLayouts layouts;
  // 128 + kKindCase wraps to kKindCase, so the 73-field case layout is built and stored under the
  // wrapped kind, and that is what Built returns.
  auto structure = layouts.CreateFileStructure(128 + kKindCase);
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(structure->GetFieldCount(), 73);
  EXPECT_EQ(layouts.Built(kKindCase), structure);
}

TEST(CreateFileStructure, FieldsLengthsAndBuffers) {
  struct Row {
    int kind;
    int fields;
    int recordLength;
    std::size_t buffer;
  };
  ProductLayouts layouts;
  // The buffer size matches the record length except in two rows: list reports get a 71-byte
  // buffer for 61 bytes of fields, and the docket index, one 8-byte field, gets no buffer.
  for (const Row& r : {Row{kKindClient, 23, 393, 393}, Row{kKindCase, 73, 439, 439}, Row{kKindFee, 18, 80, 80},
                       Row{kKindFeeHistory, 18, 80, 80}, Row{kKindCaseAddress, 11, 359, 359},
                       Row{kKindCalendar, 18, 779, 779}, Row{kKindCaseReports, 16, 75, 75},
                       Row{kKindListReports, 13, 61, 71}, Row{kKindAllocationReports, 19, 89, 89},
                       Row{kKindDocketIndex, 1, 8, 0}, Row{kKindTransactionDescription, 4, 91, 91},
                       Row{kKindTransactionAudit, 26, 127, 127}, Row{kKindReportData, 33, 261, 261},
                       Row{kKindTransactionRecords, 25, 127, 127}}) {
    auto s = layouts.CreateFileStructure(r.kind);
    ASSERT_NE(s, nullptr) << r.kind;
    EXPECT_EQ(s->GetFieldCount(), r.fields) << r.kind;
    EXPECT_EQ(s->RecordLength, r.recordLength) << r.kind;
    EXPECT_EQ(s->GetBuffer().size(), r.buffer) << r.kind;
    // A structure built here belongs to no file yet: FileNo is 0 and AutoUnpack is off.
    EXPECT_EQ(s->FileNo, 0);
    EXPECT_FALSE(s->AutoUnpack);
  }
  // The report set layouts read some bytes twice: more than the 71 and 85 bytes on disk.
  EXPECT_GT(layouts.Built(kKindCaseReports)->RecordLength, 71);
  // RecordLength adds up the field sizes, so fields that share bytes push it past the size on
  // disk: the rows above give 75 against 71 and 89 against 85.
  EXPECT_GT(layouts.Built(kKindAllocationReports)->RecordLength, 85);
}

TEST(CreateFileStructure, DescriptorsFollowTheLayout) {
  // The day-first short date format is handed to the layouts, and the date descriptors take their
  // order and year width from it.
  FormatSettings dayFirst;
  dayFirst.shortDateFormat = "dd/MM/yyyy";
  ProductLayouts layouts(dayFirst);
  auto s = layouts.CreateFileStructure(kKindCase);
  // Field 29 of the case layout is DateOpened at offset 163; the cast checks that it is a date
  // descriptor and gives access to its date settings.
  auto opened = std::dynamic_pointer_cast<TDateFieldInfo>(s->GetField(29));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Name, "DateOpened");
  EXPECT_EQ(opened->Offset, 163);
  EXPECT_EQ(opened->Kind, 0);
  EXPECT_EQ(opened->DateOrder, 'D');
  EXPECT_TRUE(opened->FourDigitYear);
  // Field 26 is a packed decimal of 6 bytes with 2 decimals and Kind 4, while field 0 is a plain
  // string descriptor.
  auto budget = std::dynamic_pointer_cast<TPacDecFieldInfo>(s->GetField(26));
  ASSERT_NE(budget, nullptr);
  EXPECT_EQ(budget->Decimals, 2);
  EXPECT_EQ(budget->GetSize(), 6);
  EXPECT_EQ(budget->Kind, 4);
  EXPECT_NE(std::dynamic_pointer_cast<TStringFieldInfo>(s->GetField(0)), nullptr);
}

TEST(CreateFileStructure, FieldsStayReachableByKindAndName) {
  ProductLayouts layouts;
  // Field looks a descriptor up by kind and name among the structures already built, so before the
  // first build it finds nothing.
  EXPECT_EQ(layouts.Field(kKindCase, "ClientCode"), nullptr);
  auto first = layouts.CreateFileStructure(kKindCase);
  auto clientCode = layouts.Field(kKindCase, "ClientCode");
  ASSERT_NE(clientCode, nullptr);
  EXPECT_EQ(clientCode, first->GetField(1));
  EXPECT_EQ(layouts.Field(kKindCase, "NoSuchField"), nullptr);
  // Building again replaces the kind's structure; the old one keeps its own descriptors.
  auto second = layouts.CreateFileStructure(kKindCase);
  EXPECT_NE(second, first);
  EXPECT_EQ(layouts.Field(kKindCase, "ClientCode"), second->GetField(1));
  // clientCode was taken from the first build, so it still equals that structure's field 1 even
  // though Field now returns the second build's descriptor.
  EXPECT_EQ(first->GetField(1), clientCode);
}

TEST(CreateFileStructure, OverlappingFieldsEachGetTheirBytes) {
  ProductLayouts layouts;
  auto s = layouts.CreateFileStructure(kKindCaseReports);
  std::string record(75, ' ');
  record.replace(4, 3, "  7");
  record.replace(7, 3, "A03");
  record.replace(21, 6, "   x25");  // FinDateRangeEnd: no end date, "x" and width 25
  // MultiRange is the single byte at 31 and RangeStart is the 20 bytes from 31, so both read the
  // ']' placed there.
  record.replace(31, 20, "]|W2                ");
  s->GetBuffer() = record;
  // UnpackRecord copies each field's own bytes out of the 75-byte buffer, so a byte shared by two
  // fields shows up in both values.
  s->UnpackRecord();
  EXPECT_EQ(layouts.Field(kKindCaseReports, "FieldCode")->GetRawValue(), "A03");
  EXPECT_EQ(layouts.Field(kKindCaseReports, "MultiRange")->GetRawValue(), "]");
  EXPECT_EQ(layouts.Field(kKindCaseReports, "RangeStart")->GetRawValue(), "]|W2                ");
  EXPECT_EQ(layouts.Field(kKindCaseReports, "ColumnWidth")->GetRawValue(), "x25");
}

TEST(ProductLayoutsForTheTable, TagsAndFixedLengths) {
  ProductLayouts layouts;
  EXPECT_EQ(layouts.findKind("CA"), kKindCase);
  EXPECT_EQ(layouts.findKind("ZZ"), std::nullopt);
  EXPECT_EQ(layouts.fixedRecordLength(kKindClient), 393);
  // fixedRecordLength gives a real length or one of two markers: kReuseBuiltLayout for case
  // reports and kNoFixedLength for case addresses. The sort work kind gives 0.
  EXPECT_EQ(layouts.fixedRecordLength(kKindCaseReports), FileKindLayouts::kReuseBuiltLayout);
  EXPECT_EQ(layouts.fixedRecordLength(kKindCaseAddress), FileKindLayouts::kNoFixedLength);
  EXPECT_EQ(layouts.fixedRecordLength(kKindSortWork), 0);
}

// A data folder with a few product files written with their keys.
class OpenProductFileTest : public ::testing::Test {
 protected:
  // Each file gets one record holding the keys and values that the open tests look up or read
  // back.
  void SetUp() override {
    Write("YClient.qf", [](demo_office::RecordBuilder& r) { r.Text("Code", "1001").Text("LastName", "Smith"); });
    Write("HFee.qf", [](demo_office::RecordBuilder& r) {
      r.Text("ClientCode", "1001").RightText("CaseSuffix", "7").Text("TrType", "F").FileDate("TrDate", {2022, 3, 15});
      r.Packed("ActAmt", 12345);
    });
    Write("CaseAddr.qf", [](demo_office::RecordBuilder& r) { r.Text("Code", "1001         7").Text("AddressType", "S"); });
    Write("Cdesc.qf", [](demo_office::RecordBuilder& r) { r.Text("ClientCode", "1001").Text("LineNumber", "02"); });
    Write("YEmpl.qf", [](demo_office::RecordBuilder& r) { r.Text("Code", "JRS").Text("FullName", "John Smith"); });
  }

  template <typename Fill>
  void Write(const char* name, Fill fill) {
    const auto& def = demo_office::DemoProductFile(name);
    const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
    demo_office::ProductFileWriter writer(dir.file(""), def);
    demo_office::RecordBuilder record(*def.Format);
    fill(record);
    writer.Insert(record.Bytes());
    writer.Close();
  }

  std::string Folder() const { return dir.file("").substr(0, dir.file("").size() - 1); }

  // Members are built in the order they are declared, so ui exists before guard takes it and is
  // destroyed after guard; messages shown during a test end up in ui.shown().
  ScratchDir dir;
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi guard{ui};
  BtrFileTable files;
  ProductLayouts layouts;
};

TEST_F(OpenProductFileTest, FixedLengthKindGetsAnEmptyStructureAndItsKey) {
  ASSERT_TRUE(OpenProductFile(files, layouts, Folder(), kProductClient));
  ASSERT_TRUE(files.BtrIsOpen(1));
  auto s = files.Structure(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFieldCount(), 0);
  EXPECT_EQ(s->GetBuffer().size(), 393u);
  EXPECT_TRUE(s->AutoUnpack);
  EXPECT_EQ(s->FileNo, 1);
  EXPECT_EQ(files.BtrGetIndex(1), 1);
  // The key '1001   ' finds the client record, and the raw buffer shows the last name at byte 47
  // because this structure has no fields to unpack into.
  EXPECT_TRUE(s->FindRecord(files, "1001   ", 0));
  EXPECT_EQ(s->GetBuffer().substr(47, 5), "Smith");
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(OpenProductFileTest, HistoryFeeFileGetsTheFeeLayout) {
  ASSERT_TRUE(OpenProductFile(files, layouts, Folder(), kProductFeeHistory));
  // The history fee file opens in slot 12 with the 18-field fee layout, and GetFirst unpacks the
  // record into its descriptors, so ActAmt reads back as 12345.
  auto s = files.Structure(12);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFieldCount(), 18);
  EXPECT_TRUE(s->AutoUnpack);
  s->GetFirst(files);
  EXPECT_FALSE(s->GetEof());
  EXPECT_EQ(layouts.Field(kKindFeeHistory, "TrDate")->GetRawValue(), "420315");
  EXPECT_EQ(layouts.Field(kKindFeeHistory, "ActAmt")->GetAsInt64(), 12345);
}

TEST_F(OpenProductFileTest, KindWithoutFixedLengthGetsItsFullLayout) {
  ASSERT_TRUE(OpenProductFile(files, layouts, Folder(), kProductCaseAddress));
  auto s = files.Structure(7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetFieldCount(), 11);
  EXPECT_TRUE(s->AutoUnpack);
  // The key here is the code followed by the address type, and the find unpacks AddressType into
  // the 11-field layout.
  EXPECT_TRUE(s->FindRecord(files, "1001         7S", 0));
  EXPECT_EQ(layouts.Field(kKindCaseAddress, "AddressType")->GetRawValue(), "S");
}

// A caller that builds layouts on open may open a product file: every slot
// still gets a structure to unpack into, with or without a full layout.
TEST_F(OpenProductFileTest, LayoutsBuiltOnOpenStillGiveEverySlotAStructure) {
  struct Row {
    int code;
    int fields;
    std::size_t buffer;
    bool unpack;
  };
  // With BuildLayoutOnOpen set, the client gets its 23-field layout, while employee and case
  // description still get empty structures of 74 and 70 bytes.
  files.BuildLayoutOnOpen = true;
  for (const Row& r : {Row{kProductClient, 23, 393, true}, Row{kProductEmployee, 0, 74, true},
                       Row{kProductCaseDescription, 0, 70, false}, Row{kProductCaseAddress, 11, 359, true}}) {
    ASSERT_TRUE(OpenProductFile(files, layouts, Folder(), r.code)) << r.code << " " << ui.lastText();
    auto s = files.Structure(r.code);
    ASSERT_NE(s, nullptr) << r.code;
    EXPECT_EQ(s->GetFieldCount(), r.fields) << r.code;
    EXPECT_EQ(s->GetBuffer().size(), r.buffer) << r.code;
    EXPECT_EQ(s->AutoUnpack, r.unpack) << r.code;
    // In these rows the slot number matches the product code, and only the case description
    // structure has AutoUnpack off.
    EXPECT_EQ(s->FileNo, r.code);
    s->GetFirst(files);
    EXPECT_FALSE(s->GetEof()) << r.code;
  }
  EXPECT_EQ(files.Structure(kProductEmployee)->GetBuffer().substr(4, 3), "JRS");
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(OpenProductFileTest, CaseDescriptionsAreNotUnpacked) {
  ASSERT_TRUE(OpenProductFile(files, layouts, Folder(), kProductCaseDescription));
  // Case descriptions open in slot 5 with a 70-byte buffer and no unpacking, which matches the row
  // in the BuildLayoutOnOpen test.
  EXPECT_FALSE(files.Structure(5)->AutoUnpack);
  EXPECT_EQ(files.Structure(5)->GetBuffer().size(), 70u);
}

TEST_F(OpenProductFileTest, SecondOpenAndIgnoredCodesDoNothing) {
  ASSERT_TRUE(OpenProductFile(files, layouts, Folder(), kProductClient));
  auto s = files.Structure(1);
  EXPECT_TRUE(OpenProductFile(files, layouts, Folder(), kProductClient));
  EXPECT_EQ(files.Structure(1), s);
  // Codes 13, 16, 18, 21, 0 and -1 return true without opening a slot or showing anything, and a
  // second open of the client keeps its existing structure.
  for (int code : {13, 16, 18, 21, 0, -1}) {
    EXPECT_TRUE(OpenProductFile(files, layouts, Folder(), code)) << code;
  }
  EXPECT_FALSE(files.BtrIsOpen(13));
  EXPECT_TRUE(ui.shown().empty());
}

TEST_F(OpenProductFileTest, MissingFileShowsTheMessageAndLeavesTheSlotFree) {
  // The fixture writes no billing file, so the open fails, slot 11 stays closed, and one error is
  // shown that names the file and its tag.
  EXPECT_FALSE(OpenProductFile(files, layouts, Folder(), kProductBilling));
  EXPECT_FALSE(files.BtrIsOpen(11));
  ASSERT_EQ(ui.shown().size(), 1u);
  EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
  EXPECT_EQ(ui.shown()[0].text,
            "Unable to open Bill.qf;BI.\r\rYou will not be able to perform this operation at this time."
            "\r\rPlease contact WFD, Inc. for assistance.");
}

}  // namespace
}  // namespace vexo::common
