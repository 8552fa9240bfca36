/*
 * Checks the static tables that describe product files: the file-kind list with each kind's tag
 * and field layout, the product file list by code, and the record formats found by file name.
 * Layout checks rest on ExpectCovers. It requires every field to lie within bytes 1 to the record
 * length, and the fields that are not views to cover each byte exactly once. Other tests pin
 * particular positions, widths, classes and decimals. They also pin the exact error text for an
 * out-of-range kind index or file code.
 */
#include "common/product_layouts.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vexo::common {
namespace {

// Fields of a layout that lie inside another field of it (the overlapping
// views of a record).
std::set<const LayoutField*> Views(Layout layout) {
  // A field is a view when its bytes lie inside another field. Where two fields share the same
  // span, only the later index counts as the view, so one copy still counts toward coverage.
  std::set<const LayoutField*> views;
  for (const auto& a : layout)
    for (const auto& b : layout)
      if (&a != &b && a.Position >= b.Position && a.End() <= b.End() &&
          (a.Position != b.Position || a.Width != b.Width || a.Index > b.Index))
        views.insert(&a);
  return views;
}

// The layout without the fields that only view bytes of others covers bytes
// 1..length exactly once.
void ExpectCovers(Layout layout, int length, const std::string& what) {
  const auto views = Views(layout);
  // Slot 0 is unused, so one-based positions index the vector directly.
  std::vector<int> covered(static_cast<std::size_t>(length) + 1, 0);
  for (const auto& f : layout) {
    // Views are held to the record bounds too; only the coverage count skips them.
    ASSERT_GE(f.Position, 1) << what << " " << f.Name;
    ASSERT_LE(f.End(), length) << what << " " << f.Name;
    if (views.count(&f)) continue;
    for (int p = f.Position; p <= f.End(); ++p) ++covered[static_cast<std::size_t>(p)];
  }
  for (int p = 1; p <= length; ++p) EXPECT_EQ(covered[static_cast<std::size_t>(p)], 1) << what << " byte " << p;
}

TEST(FileKindTags, ListOrderAndTags) {
  const std::vector<std::string> expected = {"CL", "FE", "VC", "VT", "VR", "CA", "EM", "FS", "CD", "TB",
                                             "AD", "SC", "SO", "BI", "VO", "V2", "DC", "DI", "TA", "TD",
                                             "HF", "RD", "LI", "TF", "TI", "YE", "NT", "YG", "CF"};
  auto kinds = FileKindTags();
  ASSERT_EQ(kinds.size(), expected.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Each kind's Index equals its place in the list. FindFileKind matches tags exactly, so a
    // lower-case, unknown or empty tag gives -1.
    EXPECT_EQ(kinds[i].Index, static_cast<int>(i));
    EXPECT_EQ(kinds[i].Tag, expected[i]);
    EXPECT_EQ(FindFileKind(expected[i]), static_cast<int>(i));
  }
  EXPECT_EQ(FindFileKind("cl"), -1);
  EXPECT_EQ(FindFileKind("XX"), -1);
  EXPECT_EQ(FindFileKind(""), -1);
}

TEST(FileKindTags, BadIndexIsAClearError) {
  // The list has 29 kinds, so 29 is the first index out of range.
  EXPECT_THROW(FileKindAt(29), std::out_of_range);
  EXPECT_THROW(FileKindAt(-1), std::out_of_range);
  try {
    FileKindAt(40);
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "File kind 40 is not in the file-kind list.");
  }
}

struct KindCase {
  const char* tag;
  int fixedLength;
  std::size_t fields;  // 0: no full layout
  int recordLength;    // bytes on disk the layout covers
  int buffer;
};

class KindLayouts : public ::testing::TestWithParam<KindCase> {};

// Kinds without a full layout stop after the length and buffer checks. Every field is numbered in
// order, is at least one byte wide, and has decimals only when packed.
TEST_P(KindLayouts, LayoutMatchesItsKind) {
  const auto& c = GetParam();
  const auto& kind = FileKindAt(FindFileKind(c.tag));
  EXPECT_EQ(kind.FixedRecordLength, c.fixedLength);
  EXPECT_EQ(kind.FullLayout.size(), c.fields);
  EXPECT_EQ(kind.BufferLength, c.buffer);
  if (c.fields == 0) return;
  for (std::size_t i = 0; i < kind.FullLayout.size(); ++i) {
    EXPECT_EQ(kind.FullLayout[i].Index, static_cast<int>(i)) << c.tag;
    EXPECT_GT(kind.FullLayout[i].Width, 0) << c.tag << " " << kind.FullLayout[i].Name;
    if (kind.FullLayout[i].Class != FieldClass::Packed) {
      EXPECT_EQ(kind.FullLayout[i].Decimals, 0);
    }
  }
  ExpectCovers(kind.FullLayout, c.recordLength, c.tag);
}

// The covered length can differ from the buffer. VC covers 71 bytes but has a 75-byte buffer, and
// DI has no buffer at all.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, KindLayouts,
    ::testing::Values(KindCase{"CL", 393, 23, 393, 393}, KindCase{"FE", 80, 18, 80, 80},
                      KindCase{"VC", kLengthOfBuiltLayout, 16, 71, 75},
                      KindCase{"VT", kNoFixedLength, 13, 60, 71},
                      KindCase{"VR", kNoFixedLength, 19, 85, 89}, KindCase{"CA", 439, 73, 439, 439},
                      KindCase{"EM", 74, 0, 0, 0}, KindCase{"FS", 40, 0, 0, 0}, KindCase{"CD", 70, 0, 0, 0},
                      KindCase{"TB", 144, 0, 0, 0}, KindCase{"AD", kNoFixedLength, 11, 359, 359},
                      KindCase{"SC", 2404, 0, 0, 0}, KindCase{"SO", 504, 0, 0, 0}, KindCase{"BI", 86, 0, 0, 0},
                      KindCase{"VO", 0, 0, 0, 0}, KindCase{"V2", kNoFixedLength, 0, 0, 0},
                      KindCase{"DC", 779, 18, 779, 779}, KindCase{"DI", kNoFixedLength, 1, 8, kNoBuffer},
                      KindCase{"TA", kNoFixedLength, 26, 127, 127}, KindCase{"TD", kNoFixedLength, 4, 91, 91},
                      KindCase{"HF", kNoFixedLength, 18, 80, 80}, KindCase{"RD", kNoFixedLength, 33, 261, 261},
                      KindCase{"LI", 48, 0, 0, 0}, KindCase{"TF", 75, 0, 0, 0}, KindCase{"TI", 127, 25, 127, 127},
                      KindCase{"YE", 24, 0, 0, 0}, KindCase{"NT", 97, 0, 0, 0}, KindCase{"YG", 24, 0, 0, 0},
                      KindCase{"CF", 178, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.tag); });

TEST(RecordLayouts, HistoryFeeSharesTheFeeLayout) {
  // Comparing data pointers shows that the two kinds share one field list rather than holding
  // equal copies.
  EXPECT_EQ(FileKindAt(kKindFeeHistory).FullLayout.data(), FileKindAt(kKindFee).FullLayout.data());
}

TEST(RecordLayouts, CaseToDateTotalsFollowTheirRuns) {
  // Fields 33 through 70 of the case layout are all packed with two decimals. The pinned positions
  // check that each run of to-date totals starts where the previous one ends.
  auto layout = FileKindAt(kKindCase).FullLayout;
  EXPECT_EQ(layout[33].Position, 187);
  EXPECT_EQ(layout[52].Position, 301);
  EXPECT_STREQ(layout[53].Name, "CTDRetPmts");
  EXPECT_EQ(layout[53].Position, 307);
  EXPECT_EQ(layout[54].Position, 313);
  EXPECT_EQ(layout[64].Position, 373);
  EXPECT_STREQ(layout[65].Name, "CTDRetTrans");
  EXPECT_EQ(layout[66].Position, 385);
  EXPECT_EQ(layout[67].Position, 391);
  for (int i : {68, 69, 70}) EXPECT_EQ(layout[i].Width, 5);
  EXPECT_EQ(layout[70].Position, 407);
  for (int i = 33; i <= 70; ++i) {
    EXPECT_EQ(layout[i].Class, FieldClass::Packed);
    EXPECT_EQ(layout[i].Decimals, 2);
  }
}

TEST(RecordLayouts, TransactionAuditAmountsCarryNoDecimals) {
  // The audit layout has no decimals even on amounts, while the records layout uses two decimals
  // on every packed field.
  for (const auto& f : FileKindAt(kKindTransactionAudit).FullLayout) {
    EXPECT_EQ(f.Decimals, 0) << f.Name;
  }
  for (const auto& f : FileKindAt(kKindTransactionRecords).FullLayout) {
    EXPECT_EQ(f.Decimals, f.Class == FieldClass::Packed ? 2 : 0) << f.Name;
  }
}

// The report set layouts read some bytes twice, so their field widths add up
// to more than the stored record (the docket and transaction layout reads
// only 60 of its 71 bytes and gets a whole-record buffer instead).
TEST(RecordLayouts, ReportSetViewsOverlap) {
  struct View {
    int kind;
    const char* name;
    const char* of;
    int offsetInto;
    int width;
  };
  // Each view starts a set number of bytes into its whole field, with the given width.
  for (const View& v : {View{kKindCaseReports, "MultiRange", "RangeStart", 0, 1},
                        View{kKindCaseReports, "ColumnWidth", "FinDateRangeEnd", 3, 3},
                        View{kKindListReports, "MultiRange", "RangeStart", 0, 1},
                        View{kKindAllocationReports, "MultiRange", "RangeStart", 0, 1},
                        View{kKindAllocationReports, "ColumnWidth", "TransDateRangeEnd", 3, 3}}) {
    auto layout = FileKindAt(v.kind).FullLayout;
    const auto* field = FindLayoutField(layout, v.name);
    const auto* whole = FindLayoutField(layout, v.of);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(field->Position, whole->Position + v.offsetInto) << v.name;
    EXPECT_EQ(field->Width, v.width);
  }
  // Views count their bytes twice, so the width sums exceed the 71 and 85 stored bytes. The list
  // layout's sum is pinned at 61.
  const auto widthSum = [](Layout layout) {
    int sum = 0;
    for (const auto& f : layout) sum += f.Width;
    return sum;
  };
  EXPECT_GT(widthSum(FileKindAt(kKindCaseReports).FullLayout), 71);
  EXPECT_GT(widthSum(FileKindAt(kKindAllocationReports).FullLayout), 85);
  EXPECT_EQ(widthSum(FileKindAt(kKindListReports).FullLayout), 61);
  for (int kind : {kKindCaseReports, kKindListReports, kKindAllocationReports})
    for (const auto& f : FileKindAt(kind).FullLayout) {
      EXPECT_EQ(f.Class, FieldClass::Text);
      EXPECT_EQ(f.Kind, 5);
    }
}

TEST(RecordLayouts, NamesFollowTheLayout) {
  // Names must match in full; the shortened forms are not found.
  auto caseLayout = FileKindAt(kKindCase).FullLayout;
  for (const char* name : {"DateOpened", "DateLastUpdate", "DateClosed", "AltID", "RetainerMin"})
    EXPECT_NE(FindLayoutField(caseLayout, name), nullptr) << name;
  for (const char* name : {"DateOpen", "DateUpdate", "DateClose", "AltId", "RetMin"})
    EXPECT_EQ(FindLayoutField(caseLayout, name), nullptr) << name;
}

TEST(ProductFileList, EntriesSlotsAndKeys) {
  struct Row {
    int code;
    const char* entry;
    int slot;
    int key;
    bool unpack;
  };
  // ProductFileNames gives "file;tag", or just the file name when there is no tag. The slot from
  // ProductFileNumbers need not equal the code, so 16 maps to 18 and 21 to 0. Codes 16 to 18 have
  // no entry text.
  for (const Row& r : {Row{1, "YClient.qf;CL", 1, 1, true}, Row{4, "FSplit.qf;FS", 4, 2, true},
                       Row{5, "Cdesc.qf;CD", 5, 1, false}, Row{6, "YTable.qf;TB", 6, 3, true},
                       Row{9, "Sysop.qc;SO", 9, 0, false}, Row{12, "HFee.qf", 12, 1, true},
                       Row{13, "HBill.qf", 13, -1, false}, Row{14, "Cal.qf;DC", 14, 2, true},
                       Row{15, "TrDesc.qf;TD", 15, 1, true}, Row{16, "", 18, -1, false},
                       Row{17, "", 19, -1, false}, Row{18, "", 20, -1, false},
                       Row{21, "Conflict.qc;CF", 0, -1, false}}) {
    const auto& f = ProductFileEntry(r.code);
    EXPECT_EQ(f.Code, r.code);
    EXPECT_EQ(ProductFileNames(r.code), r.entry);
    EXPECT_EQ(ProductFileNumbers(r.code), r.slot);
    EXPECT_EQ(f.KeyNumber, r.key) << r.code;
    EXPECT_EQ(f.AutoUnpack, r.unpack) << r.code;
  }
  EXPECT_EQ(ProductFileEntry(1).FileName(), "YClient.qf");
  EXPECT_EQ(ProductFileEntry(1).Tag(), "CL");
  EXPECT_EQ(ProductFileEntry(12).FileName(), "HFee.qf");
  EXPECT_EQ(ProductFileEntry(12).Tag(), "");
  // Every tag of the list names a kind with that file.
  for (int code = kFirstProductFileCode; code <= kLastProductFileCode; ++code) {
    // Any tag in the file list must be a kind that FindFileKind finds.
    auto tag = ProductFileEntry(code).Tag();
    if (!tag.empty()) {
      EXPECT_GE(FindFileKind(tag), 0) << code;
    }
  }
}

TEST(ProductFileList, BadCodeIsAClearError) {
  // Codes 0, 22 and -3 all lie outside the list and throw out_of_range.
  for (int code : {0, 22, -3}) EXPECT_THROW(ProductFileEntry(code), std::out_of_range) << code;
  try {
    ProductFileNames(22);
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "Product file code 22 is not in the product file list.");
  }
}

TEST(RecordFormats, EveryFormatCoversItsRecord) {
  // A kind with a positive fixed length must agree with its format's record length.
  // FindRecordFormat ignores case, returns the list's own entry, and gives nullptr for an unknown
  // name.
  for (const auto& format : ProductRecordFormats()) {
    SCOPED_TRACE(format.FileName);
    if (format.KindIndex >= 0) {
      const auto& kind = FileKindAt(format.KindIndex);
      if (kind.FixedRecordLength > 0) {
        EXPECT_EQ(kind.FixedRecordLength, format.RecordLength);
      }
    }
    ExpectCovers(format.Fields, format.RecordLength, format.FileName);
    EXPECT_EQ(FindRecordFormat(format.FileName), &format);
  }
  EXPECT_NE(FindRecordFormat("yclient.QF"), nullptr);
  EXPECT_EQ(FindRecordFormat("Nothing.qf"), nullptr);
}

TEST(RecordFormats, PositionsTheProgramsRead) {
  struct Read {
    const char* file;
    const char* field;
    int position;
    int width;
  };
  // Pins the position and width of each field the table lists; moving one of these fields must
  // change this table as well.
  for (const Read& r :
       {Read{"YEmpl.qf", "FullName", 12, 35}, Read{"YEmpl.qf", "DeptCode", 47, 2},
        Read{"YEmpl.qf", "ClassCode", 49, 2}, Read{"FSplit.qf", "Dummy", 5, 14},
        Read{"FSplit.qf", "FeePerCent", 33, 4}, Read{"FSplit.qf", "CostPerCent", 37, 4},
        Read{"Cdesc.qf", "DescLine", 21, 50}, Read{"YTable.qf", "Description", 12, 120},
        Read{"TSC.qc", "DescCap1", 1854, 25}, Read{"TSC.qc", "DescCap20", 2329, 25},
        Read{"Sysop.qc", "DateFmt", 23, 1}, Read{"Sysop.qc", "UniqueCaseSuffix", 46, 1},
        Read{"Sysop.qc", "AltIDCap", 49, 1}, Read{"Sysop.qc", "MaxChar", 345, 3},
        Read{"Sysop.qc", "LabelTab1", 348, 3}, Read{"Sysop.qc", "LabelTab3", 354, 3},
        Read{"Sysop.qc", "ExcludeZero", 369, 1}, Read{"Bill.qf", "PHB", 32, 1},
        Read{"Bill.qf", "Fee", 35, 6}, Read{"Bill.qf", "Ret", 65, 6}, Read{"Bill.qf", "Invoice", 71, 8},
        Read{"Bill.qf", "Sequence", 79, 8}, Read{"Yemrt.qf", "Rate", 11, 5}, Read{"YGrate.qf", "Rate", 16, 5},
        Read{"Note.qf", "NoteText", 20, 78}, Read{"MultCCA.QF", "ClientCode", 5, 7},
        Read{"MultCCA.QF", "Atty1", 12, 4}, Read{"MultCCA.QF", "Pct1", 16, 5},
        Read{"MultCCA.QF", "Atty10", 93, 4}, Read{"MultCCA.QF", "Pct10", 97, 5}}) {
    const auto* format = FindRecordFormat(r.file);
    ASSERT_NE(format, nullptr) << r.file;
    const auto* field = FindLayoutField(format->Fields, r.field);
    ASSERT_NE(field, nullptr) << r.file << " " << r.field;
    EXPECT_EQ(field->Position, r.position) << r.file << " " << r.field;
    EXPECT_EQ(field->Width, r.width) << r.file << " " << r.field;
  }
}

}  // namespace
}  // namespace vexo::common
