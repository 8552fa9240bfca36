/*
 * Checks the field catalogue and the registrations built from it. Entries are looked up by index
 * from 1 to kCatalogueSize, and FindCatalogueIndex maps a code back to its index, with 0 for an
 * unknown code. For every family and both values of the case-based flag, RegistrationFor turns an
 * entry into fields of product files. Each such field must match a field of that file's record
 * format, and a Bound, when it is not negative, picks one of those fields. Further tests pin the
 * entries that fold onto the billing entries, the bound descriptions of lookup columns, family
 * variants and the entries shown eight characters wide.
 */
#include "kestrun/setup/field_catalogue.h"

#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace kestrun::setup {
namespace {

using vexo::common::FieldClass;
using vexo::common::ReportFamily;

// Spot checks across the whole range, from index 1 to the last, 257. An Offset of 0, as for F12,
// F59 and the tF/rX entries, is a value the catalogue holds and is compared like any other.
TEST(FieldCatalogue, EntriesAreTranscribed) {
  struct Row {
    int index;
    const char* code;
    const char* heading;
    int offset;
    int width;
  };
  for (const Row& r : {Row{1, "A01", "Cl Code", 5, 7}, Row{11, "A11", "Off*Cd ", 368, 2},
                       Row{12, "A20", "Off nm         ", 12, 30}, Row{23, "A19", "Client*Thrsh ", 387, 5},
                       Row{24, "B01", " Ca sfx", 12, 7}, Row{91, "B21", " Case * Thrsh", 144, 8},
                       Row{100, "E01", "Dummy Code    ", 1, 14}, Row{103, "F12", "   Actual Fee $", 0, 15},
                       Row{166, "F59", "               ", 0, 15}, Row{184, "B00", "               ", 140, 4},
                       Row{188, "dF01", "Date", 23, 6}, Row{199, "dF31", "Item desc", 58, 492},
                       Row{228, "tF41", "Effective*Bill Rate", 0, 15}, Row{239, "A99", "Act", 384, 1},
                       Row{240, "rX11", "    Bill Rate", 0, 45}, Row{257, "B40", "Last bil", 20, 6}}) {
    const TCode& e = FieldCatalogue(r.index);
    EXPECT_STREQ(e.Code, r.code) << r.index;
    EXPECT_STREQ(e.Heading, r.heading) << r.index;
    EXPECT_EQ(e.Offset, r.offset) << r.index;
    EXPECT_EQ(e.Width, r.width) << r.index;
    EXPECT_EQ(e.Unused, 0);
  }
}

TEST(FieldCatalogue, CodesAreUniqueAndFound) {
  std::set<std::string> codes;
  // A code that appears twice fails both checks. The insert fails, and FindCatalogueIndex can
  // return only one of the two indices.
  for (int i = 1; i <= kCatalogueSize; ++i) {
    const TCode& e = FieldCatalogue(i);
    EXPECT_TRUE(codes.insert(e.Code).second) << e.Code;
    EXPECT_EQ(FindCatalogueIndex(e.Code), i);
    EXPECT_EQ(e.Unused, 0);
  }
  // Lookup is exact: "A00" is no entry, and "a01" does not find "A01".
  EXPECT_EQ(FindCatalogueIndex("A00"), 0);
  EXPECT_EQ(FindCatalogueIndex("a01"), 0);
}

TEST(FieldCatalogue, BadIndexIsAClearError) {
  // RegistrationFor shares the catalogue's range, so 258 throws from either call.
  for (int index : {0, 258, -1}) EXPECT_THROW(FieldCatalogue(index), std::out_of_range);
  EXPECT_THROW(RegistrationFor(258, {}), std::out_of_range);
  try {
    FieldCatalogue(300);
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "Field catalogue index 300 is outside 1-257.");
  }
}

// The fields a registration adds resolve to the record format of their file:
// a field of that format starts where the registration reads, the read stays
// inside it and is of its class; in files with full layouts the name is the
// layout's.
TEST(FieldCatalogue, EveryRegistrationResolvesToItsFileAndField) {
  // Counts the registrations that add fields, across 4 families × 2 flags × every index, so the
  // test fails if all come back empty and the inner checks never run.
  int registered = 0;
  for (ReportFamily family : {ReportFamily::Cases, ReportFamily::DocketCalendar, ReportFamily::Transactions,
                              ReportFamily::RevenueAllocation}) {
    for (bool caseBased : {false, true}) {
      for (int index = 1; index <= kCatalogueSize; ++index) {
        const Registration r = RegistrationFor(index, {family, caseBased});
        const std::string code = FieldCatalogue(index).Code;
        if (!r.Fields.empty()) ++registered;
        if (r.Bound >= 0) {
          EXPECT_LT(r.Bound, static_cast<int>(r.Fields.size())) << code;
        }
        for (const FieldSource& f : r.Fields) {
          SCOPED_TRACE(code + " " + f.Name);
          // The read must end inside the record. A field at 167 of width 6 ends at 172, so the
          // file's RecordLength must be at least 172.
          const auto& file = vexo::common::ProductFileEntry(f.ProductFile);
          const auto* format = vexo::common::FindRecordFormat(file.FileName());
          ASSERT_NE(format, nullptr);
          EXPECT_LE(f.Position + f.Width - 1, format->RecordLength);
          if (code == "B29") {
            // The last fee date is read where the case layout has none of its own.
            EXPECT_EQ(f.Position, 167);
            continue;
          }
          // A layout field matches when it starts where the read starts and the read ends within
          // it. For example, a read of 7 at 12 (ending 18) fits a layout field of 30 at 12 (ending
          // 41). The last such field found is kept.
          const vexo::common::LayoutField* match = nullptr;
          for (const auto& field : format->Fields)
            if (field.Position == f.Position && f.Position + f.Width - 1 <= field.End()) match = &field;
          ASSERT_NE(match, nullptr);
          EXPECT_EQ(match->Class, f.Class);
          // Only files whose kind has a full layout must also agree on the exact name and width.
          // Elsewhere the start, extent and class are enough.
          if (format->KindIndex >= 0 && vexo::common::FileKindAt(format->KindIndex).HasFullLayout()) {
            EXPECT_STREQ(match->Name, f.Name);
            EXPECT_EQ(match->Width, f.Width);
          }
          // Packed reads carry 4 decimals in the fee split file and none in any other file.
          if (f.Class == FieldClass::Packed) {
            EXPECT_EQ(f.Decimals, f.ProductFile == vexo::common::kProductFeeSplit ? 4 : 0);
          }
        }
      }
    }
  }
  EXPECT_GT(registered, 0);
}

TEST(FieldCatalogue, EntriesThatRegisterNothing) {
  // Computed for the Transactions family without the case-based flag. Any entry that starts or
  // stops registering fields changes this set.
  std::set<std::string> expected = {"B00", "T01", "Z99", "F59", "F69", "rX11", "rX12", "rX21", "rX22",
                                    "rX23", "G01", "G02", "rF26", "rF31", "rF32", "rF33", "rF34", "rF35",
                                    "rF36", "rF37", "rF38", "tF99"};
  std::set<std::string> empty;
  for (int index = 1; index <= kCatalogueSize; ++index)
    if (RegistrationFor(index, {ReportFamily::Transactions, false}).Fields.empty())
      empty.insert(FieldCatalogue(index).Code);
  EXPECT_EQ(empty, expected);
}

// Compares only the count, Bound, and each field's name and position. Width, class and product
// file are not compared.
bool SameFields(const Registration& a, const Registration& b) {
  if (a.Fields.size() != b.Fields.size() || a.Bound != b.Bound) return false;
  for (std::size_t i = 0; i < a.Fields.size(); ++i)
    if (std::string(a.Fields[i].Name) != b.Fields[i].Name || a.Fields[i].Position != b.Fields[i].Position)
      return false;
  return true;
}

TEST(FieldCatalogue, PaymentAdjustmentAndTransferEntriesFoldOntoBillings) {
  // Entries 128–150 fold onto entries between 120 and 127, for example 128→120, 135→127, 136→120
  // and 150→126. The entries 127 and 151 on either side stay themselves.
  EXPECT_EQ(FoldedCatalogueIndex(128), 120);
  EXPECT_EQ(FoldedCatalogueIndex(135), 127);
  EXPECT_EQ(FoldedCatalogueIndex(136), 120);
  EXPECT_EQ(FoldedCatalogueIndex(150), 126);
  EXPECT_EQ(FoldedCatalogueIndex(127), 127);
  EXPECT_EQ(FoldedCatalogueIndex(151), 151);
  // Each folded entry must register the same fields as the billing entry it folds onto.
  for (int index = 128; index <= 150; ++index)
    EXPECT_TRUE(SameFields(RegistrationFor(index, {}), RegistrationFor(FoldedCatalogueIndex(index), {})))
        << index;
  const auto x31 = RegistrationFor(FindCatalogueIndex("X31"), {});
  ASSERT_EQ(x31.Fields.size(), 1u);
  EXPECT_STREQ(x31.Fields[0].Name, "Fee");
  EXPECT_EQ(x31.Bound, -1);
  const auto x47 = RegistrationFor(150, {});
  ASSERT_EQ(x47.Fields.size(), 1u);
  EXPECT_STREQ(x47.Fields[0].Name, "Ret");
}

TEST(FieldCatalogue, BillableHoursBindOnlyOutsideCasesReports) {
  // The same entry registers differently by family. In Cases reports F13 reads BilHrs unbound,
  // with FixedIndex 13. In Transactions its Bound is 0, the first field.
  const int f13 = FindCatalogueIndex("F13");
  const auto cases = RegistrationFor(f13, {ReportFamily::Cases, false});
  ASSERT_EQ(cases.Fields.size(), 1u);
  EXPECT_STREQ(cases.Fields[0].Name, "BilHrs");
  EXPECT_EQ(cases.Fields[0].FixedIndex, 13);
  EXPECT_EQ(cases.Bound, -1);
  const auto transactions = RegistrationFor(f13, {ReportFamily::Transactions, false});
  EXPECT_EQ(transactions.Bound, 0);
  // Write-up and write-down columns bind their billable field.
  const auto f16 = RegistrationFor(FindCatalogueIndex("F16"), {ReportFamily::RevenueAllocation, false});
  ASSERT_EQ(f16.Fields.size(), 2u);
  EXPECT_STREQ(f16.Fields[f16.Bound].Name, "BilAmt");
  EXPECT_EQ(RegistrationFor(FindCatalogueIndex("F22"), {ReportFamily::Transactions, false}).Bound, -1);
}

// Each lookup column registers the code it reads first. Its Bound picks the description read from
// the code table or the employee file.
TEST(FieldCatalogue, LookupColumnsBindTheirDescription) {
  struct Row {
    const char* code;
    const char* first;
    const char* bound;
    int productFile;
  };
  for (const Row& r : {Row{"A20", "OfficeCode", "Office", vexo::common::kProductCodeTable},
                       Row{"A23", "CCACode", "FullName", vexo::common::kProductEmployee},
                       Row{"B31", "RespAtty2", "FullName", vexo::common::kProductEmployee},
                       Row{"B37", "MsgCode", "StmtMsg", vexo::common::kProductCodeTable},
                       Row{"dF25", "Atty", "DeptName", vexo::common::kProductCodeTable},
                       Row{"tF29", "BilEmp", "ClassDesc", vexo::common::kProductCodeTable},
                       Row{"tX05", "GroupCode", "GroupDesc", vexo::common::kProductCodeTable}}) {
    const auto reg = RegistrationFor(FindCatalogueIndex(r.code), {ReportFamily::Cases, false});
    ASSERT_FALSE(reg.Fields.empty()) << r.code;
    EXPECT_STREQ(reg.Fields.front().Name, r.first) << r.code;
    ASSERT_GE(reg.Bound, 0);
    EXPECT_STREQ(reg.Fields[reg.Bound].Name, r.bound) << r.code;
    EXPECT_EQ(reg.Fields[reg.Bound].ProductFile, r.productFile) << r.code;
  }
  const auto tf41 = RegistrationFor(FindCatalogueIndex("tF41"), {ReportFamily::Transactions, false});
  EXPECT_STREQ(tf41.Fields[tf41.Bound].Name, "BilAmt");
}

TEST(FieldCatalogue, FamilyAndCaseBasedVariants) {
  // Without the case-based flag A01 reads Code from the client file, and with it ClientCode from
  // the case file. In the docket calendar family A03 and A04 read Client and Case.
  const auto a01 = RegistrationFor(1, {ReportFamily::Cases, false});
  EXPECT_EQ(a01.Fields[0].ProductFile, vexo::common::kProductClient);
  EXPECT_STREQ(a01.Fields[0].Name, "Code");
  const auto a01Case = RegistrationFor(1, {ReportFamily::Cases, true});
  EXPECT_EQ(a01Case.Fields[0].ProductFile, vexo::common::kProductCase);
  EXPECT_STREQ(a01Case.Fields[0].Name, "ClientCode");
  const auto a03Docket = RegistrationFor(FindCatalogueIndex("A03"), {ReportFamily::DocketCalendar, false});
  EXPECT_STREQ(a03Docket.Fields[0].Name, "Client");
  const auto a04Docket = RegistrationFor(FindCatalogueIndex("A04"), {ReportFamily::DocketCalendar, false});
  EXPECT_STREQ(a04Docket.Fields[0].Name, "Case");
}

TEST(FieldCatalogue, DateColumnsDisplayInEightCharacters) {
  // Exactly these twelve entries set DisplayWidth8 for Transactions without the case-based flag.
  std::set<std::string> wide;
  for (int index = 1; index <= kCatalogueSize; ++index)
    if (RegistrationFor(index, {ReportFamily::Transactions, false}).DisplayWidth8)
      wide.insert(FieldCatalogue(index).Code);
  EXPECT_EQ(wide, (std::set<std::string>{"B25", "B26", "B27", "B28", "B29", "tF01", "tF02", "tF03", "tX01",
                                         "tX02", "tX03", "B40"}));
}

}  // namespace
}  // namespace kestrun::setup
