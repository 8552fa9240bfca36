/*
 * Checks how FieldRegistry binds report catalogue codes to field descriptors in the structures of
 * the fixture's open product files. Each RegisterReportField call fills a FieldBinding and adds
 * the needed descriptor to the file's structure, or reuses one already there. Date columns get a
 * display width, and some codes bind only in transaction reports. A code whose file is not open
 * raises SilentAbort. Registered descriptors then read values from the file's current record, as
 * CurrentValue does.
 */
#include "kestrun/setup/field_registry.h"

#include <gtest/gtest.h>

#include "common/delphi_format.h"
#include "platform/ui/ui.h"
#include "tests/kestrun/setup/office_fixture.h"

namespace kestrun::setup {
namespace {

using vexo::common::kProductClient;
using vexo::common::kProductCodeTable;
using vexo::common::kProductFee;
using vexo::common::padRight;
using vexo::common::ReportFamily;

class FieldRegistryTest : public ::testing::Test {
 protected:
  testing::OfficeFixture office;
  // Members are built in declaration order, so office and its file table exist before the registry
  // is constructed over them.
  FieldRegistry registry{office.files};
};

// A20 and A11 read the office code from two files: the code table's Office field and the client's
// OfficeCode field.
TEST_F(FieldRegistryTest, SharedCodeFieldIsAddedOnce) {
  ASSERT_TRUE(office.Open(kProductClient));
  ASSERT_TRUE(office.Open(kProductCodeTable));
  FieldBinding a20, a11;
  registry.RegisterReportField(a20, FindCatalogueIndex("A20"));
  registry.RegisterReportField(a11, FindCatalogueIndex("A11"));
  auto client = office.files.Structure(1);
  // Only OfficeCode was added to the client structure; A20's field went to the code table's
  // structure instead.
  EXPECT_EQ(client->GetFieldCount(), 1);
  ASSERT_NE(a11.SourceField, nullptr);
  EXPECT_EQ(a11.SourceField, client->GetField(0));
  EXPECT_EQ(a11.SourceField->Name, "OfficeCode");
  ASSERT_NE(a20.SourceField, nullptr);
  EXPECT_EQ(a20.SourceField->Name, "Office");
  // Registered finds a descriptor by product and field name, and it is the same descriptor the
  // binding holds.
  EXPECT_EQ(a20.SourceField, registry.Registered(kProductCodeTable, "Office"));
  EXPECT_EQ(registry.Registered(kProductClient, "OfficeCode"), a11.SourceField);
}

TEST_F(FieldRegistryTest, RegisteredFieldsAreUnpackedByEachRead) {
  ASSERT_TRUE(office.Open(kProductClient));
  FieldBinding a02, a03, a19;
  registry.RegisterReportField(a02, FindCatalogueIndex("A02"));
  registry.RegisterReportField(a03, FindCatalogueIndex("A03"));
  registry.RegisterReportField(a19, FindCatalogueIndex("A19"));
  // The three registrations took client indexes 0 to 2, so the next free one is 3.
  EXPECT_EQ(registry.NextFreeIndex(kProductClient), 3);
  // The client key is the code "1001" padded to seven characters; once the record is found, each
  // bound descriptor reads from it.
  ASSERT_TRUE(office.files.Structure(1)->FindRecord(office.files, "1001   ", 0));
  EXPECT_EQ(a02.SourceField->GetAsString().substr(0, 4), "Ann ");
  EXPECT_EQ(a03.SourceField->GetRawValue().substr(0, 6), "Baker ");
  EXPECT_EQ(a19.SourceField->GetAsInt64(), 0);
  // A registered field gives its descriptor's value, as wide as the field.
  EXPECT_EQ(registry.CurrentValue(kProductClient, "FirstName", 18, 3), padRight("Ann", 30));
  // A field that was not registered is read from the record itself.
  EXPECT_EQ(registry.CurrentValue(kProductClient, "OfficeCode", 368, 2), "01");
}

TEST_F(FieldRegistryTest, DateColumnsGetDisplayWidthEight) {
  ASSERT_TRUE(office.Open(vexo::common::kProductCase));
  FieldBinding b25, b01;
  registry.RegisterReportField(b25, FindCatalogueIndex("B25"));
  registry.RegisterReportField(b01, FindCatalogueIndex("B01"));
  // Only the date column gets width 8; B01 keeps the default 0.
  EXPECT_EQ(b25.DisplayWidth, 8);
  EXPECT_EQ(b01.DisplayWidth, 0);
  EXPECT_NE(std::dynamic_pointer_cast<vexo::common::TDateFieldInfo>(b25.SourceField), nullptr);
  EXPECT_EQ(b25.SourceField->Name, "DateOpened");
}

TEST_F(FieldRegistryTest, BillableHoursBindOnlyInTransactionReports) {
  // The fixture has no fee file: give its slot a structure to add to.
  office.files.SetStructure(kProductFee, std::make_shared<vexo::common::TQCFileStructure>());
  FieldBinding cases;
  // In the default family F13 binds nothing but still adds BilHrs to the fee structure, at index
  // 13.
  registry.RegisterReportField(cases, FindCatalogueIndex("F13"));
  EXPECT_EQ(cases.SourceField, nullptr);
  auto bilHrs = office.files.Structure(kProductFee)->GetField(13);
  ASSERT_NE(bilHrs, nullptr);
  EXPECT_EQ(bilHrs->Name, "BilHrs");
  registry.Context.Family = ReportFamily::Transactions;
  FieldBinding transactions;
  registry.RegisterReportField(transactions, FindCatalogueIndex("F13"));
  // After switching to Transactions, the same code binds the BilHrs descriptor added earlier
  // rather than adding a second one.
  EXPECT_EQ(transactions.SourceField, bilHrs);
}

TEST_F(FieldRegistryTest, FixedIndexTakenByAnotherFieldIsReused) {
  auto fee = std::make_shared<vexo::common::TQCFileStructure>();
  auto emp = vexo::common::AddStringField(*fee, "Emp", 6, 4, 27, 1);
  office.files.SetStructure(kProductFee, fee);
  registry.Context.Family = ReportFamily::Transactions;
  FieldBinding tf20;
  registry.RegisterReportField(tf20, FindCatalogueIndex("tF20"));
  EXPECT_EQ(tf20.SourceField, emp);
  // Seven fields after registration means tF20 took the existing Emp descriptor instead of adding
  // another.
  EXPECT_EQ(fee->GetFieldCount(), 7);
}

TEST_F(FieldRegistryTest, PaymentColumnsAddTheBillingFieldsUnbound) {
  office.files.SetStructure(vexo::common::kProductBilling, std::make_shared<vexo::common::TQCFileStructure>());
  FieldBinding x38;
  // X38 leaves its binding empty but adds six packed decimal fields, at billing indexes 8 to 13,
  // all with zero decimals.
  registry.RegisterReportField(x38, FindCatalogueIndex("X38"));
  EXPECT_EQ(x38.SourceField, nullptr);
  auto billing = office.files.Structure(vexo::common::kProductBilling);
  const char* names[] = {"Fee", "DirCst", "IndCst", "FinChg", "SalesTax", "Ret"};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(billing->GetField(8 + i), nullptr) << names[i];
    EXPECT_EQ(billing->GetField(8 + i)->Name, names[i]);
    EXPECT_EQ(std::dynamic_pointer_cast<vexo::common::TPacDecFieldInfo>(billing->GetField(8 + i))->Decimals, 0);
  }
}

TEST_F(FieldRegistryTest, FileThatIsNotOpenIsAClearError) {
  FieldBinding a02;
  try {
    registry.RegisterReportField(a02, FindCatalogueIndex("A02"));
    FAIL() << "no error";
  } catch (const platform::ui::SilentAbort& e) {
    // The message names both the field and the file it needs.
    EXPECT_EQ(std::string(e.what()), "The field FirstName needs the file YClient.qf, which is not open.");
  }
}

}  // namespace
}  // namespace kestrun::setup
