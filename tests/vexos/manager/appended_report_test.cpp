// Process appended report: the amounts, the sections, the backup, the table
// written in the chosen file's place, and the failures that leave it alone.
#include "vexos/manager/appended_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"

namespace vexo::manager {
namespace {

using testing_support::TempFolder;

// One row of the negation table: the input line, whether its fields are read in the quoted comma
// form or split by pipe or tab, and the line expected back.
struct AmountCase {
  const char* name;
  const char* line;
  bool quoted;
  const char* negated;
};

// The rows pin what counts as an amount: digits, optional comma groups, a point and exactly two
// decimals, so "1.250", "1.5", ".50" and "Fees v. Smith" stay as they are. The sign is flipped by
// adding or dropping a minus, and zero never carries one: "-0.00" comes back as "0.00".
TEST(NegateAmountFields, FlipsEveryAmountAndNothingElse) {
  const AmountCase cases[] = {
      {"pipe", "100|Smith|125.00|", false, "100|Smith|-125.00|"},
      {"tab", "100\tSmith\t125.00\t", false, "100\tSmith\t-125.00\t"},
      {"quoted", "\"100\",\"Smith\",\"125.00\"", true, "\"100\",\"Smith\",\"-125.00\""},
      {"negative loses its minus", "A|-125.00|", false, "A|125.00|"},
      {"zero stays unsigned", "A|0.00|", false, "A|0.00|"},
      {"a minus zero becomes zero", "A|-0.00|", false, "A|0.00|"},
      {"last field without a delimiter", "A|12.50|3,000.00", false, "A|-12.50|-3,000.00"},
      {"adjacent fields", "A|125.00|-7.25|0.00|", false, "A|-125.00|7.25|0.00|"},
      {"grouped digits keep their group", "\"1,250.00\",\"-2,000.10\"", true, "\"-1,250.00\",\"2,000.10\""},
      {"three decimals are no amount", "A|1.250|", false, "A|1.250|"},
      {"one decimal is no amount", "A|1.5|", false, "A|1.5|"},
      {"a dot in text stays", "Fees v. Smith|Inc.|", false, "Fees v. Smith|Inc.|"},
      {"no digits before the point", "A|.50|", false, "A|.50|"},
      {"quoted form ignores pipes", "\"Ref 12.50|x\",\"5.00\"", true, "\"Ref 12.50|x\",\"-5.00\""},
      {"empty", "", false, ""},
  };
  // The row's name goes into the failure message, so a broken row is named in the output.
  for (const AmountCase& c : cases) EXPECT_EQ(NegateAmountFields(c.line, c.quoted), c.negated) << c.name;
}

// The first section word in the header wins. "Client" names no section, so "Client|Billings
// Date|…" gives "Billing", while "Payments Date|Transfer|" gives "Payment", not "Transfer".
TEST(TransactionSectionType, TheFirstSectionWordNamesTheSection) {
  platform::ui::ScriptedUi ui;
  // Routes the messages the code shows into `ui` while `scoped` lives, so they can be read back
  // here.
  platform::ui::ScopedUi scoped(ui);
  EXPECT_EQ(TransactionSectionType("Client|Billings Date|Billings Amount|"), "Billing");
  EXPECT_EQ(TransactionSectionType("Payments Date|Transfer|"), "Payment");
  EXPECT_EQ(TransactionSectionType("Adjustments Date|"), "Adjustment");
  EXPECT_EQ(TransactionSectionType("Transfer Date|"), "Transfer");
  // The four recognised headers raise no message.
  EXPECT_TRUE(ui.shown().empty());
  // A header with no section word yields an empty name and shows the format error.
  EXPECT_EQ(TransactionSectionType("Client|Amount|"), "");
  EXPECT_EQ(ui.lastText(), "The output file you have selected is not in the required format.");
}

// Only a dot in the file's own name is replaced. "/office/v1.2/export" has none, so ".bak" is
// appended, and "export.BAK" gains a second ".bak".
TEST(AppendedReportBackupName, UsesTheLastDotOfTheFileNameOnly) {
  EXPECT_EQ(AppendedReportBackupName("/office/out/bpar.txt"), "/office/out/bpar.bak");
  EXPECT_EQ(AppendedReportBackupName("/office/out/bpar.2024.txt"), "/office/out/bpar.2024.bak");
  EXPECT_EQ(AppendedReportBackupName("/office/v1.2/export"), "/office/v1.2/export.bak");
  EXPECT_EQ(AppendedReportBackupName("/office/out/export.BAK"), "/office/out/export.BAK.bak");
  EXPECT_EQ(AppendedReportBackupName("export"), "export.bak");
}

// Each test gets a fresh temp folder and a scripted ui, scoped to the test.
class ProcessAppendedReportTest : public testing::Test {
 protected:
  // The folder has a dot in its name: the backup must not use it.
  std::string write(const std::string& bytes) { return dir.write("q1.2025/export.txt", bytes); }
  // Sorted, so the check against an expected list does not rest on directory order.
  std::vector<std::string> filesIn(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempFolder dir;
  platform::ui::ScriptedUi ui;
  // Declared after `ui`, so it is built after it and gone before it.
  platform::ui::ScopedUi scoped{ui};
};

// The repeated header adds no row, and each row gains its section name. Payment and Transfer
// amounts are negated (125.00 becomes -125.00; 40.00 and -2.50 become -40.00 and 2.50), while
// Billing amounts are kept.
TEST_F(ProcessAppendedReportTest, PipeSectionsBecomeOneTable) {
  const std::string original =
      "Client|Date|Fee Billings|Tax Billings|Total Billings|\r\n"
      "100|01/02/24|125.00|0.00|125.00|\r\n"
      "Client|Date|Fee Billings|Tax Billings|Total Billings|\r\n"  // repeated after a page
      "101|01/03/24|-10.00|0.00|-10.00|\r\n"
      "Client|Date|Fee Payments|\r\n"
      "100|01/05/24|125.00|\r\n"
      "Client|Date|Fee Transfer|\r\n"
      "102|01/06/24|40.00|-2.50|\r\n";
  const std::string path = write(original);
  ASSERT_TRUE(ProcessAppendedReport(path));
  EXPECT_EQ(TempFolder::read(path),
            "Transaction Type|Client|Date|Fees|Tax|Total|\r\n"
            "Billing|100|01/02/24|125.00|0.00|125.00|\r\n"
            "Billing|101|01/03/24|-10.00|0.00|-10.00|\r\n"
            "Payment|100|01/05/24|-125.00|\r\n"
            "Transfer|102|01/06/24|-40.00|2.50|\r\n");
  // The backup holds the untouched bytes and is named from the file, not from the dotted folder.
  EXPECT_EQ(TempFolder::read(dir / "q1.2025/export.bak"), original);
  EXPECT_EQ(filesIn(dir / "q1.2025"), (std::vector<std::string>{"export.bak", "export.txt"}));
  EXPECT_EQ(ui.lastText(), "The file " + path + " was processed successfully.");
}

// Here the date column of each quoted header names the section. The last line, written without
// CRLF, still comes back with one.
TEST_F(ProcessAppendedReportTest, QuotedSectionsFoundByTheirDateColumn) {
  const std::string path = write(
      "\"Billing Date\",\"Client\",\"Fee Billings\"\r\n"
      "\"01/02/24\",\"100\",\"125.00\"\r\n"
      "\"Payment Date\",\"Client\",\"Fee Payments\"\r\n"
      "\"01/05/24\",\"100\",\"125.00\"");
  ASSERT_TRUE(ProcessAppendedReport(path));
  EXPECT_EQ(TempFolder::read(path),
            "\"Transaction Type\",\"Billing Date\",\"Client\",\"Fees\"\r\n"
            "\"Billing\",\"01/02/24\",\"100\",\"125.00\"\r\n"
            "\"Payment\",\"01/05/24\",\"100\",\"-125.00\"\r\n");
}

TEST_F(ProcessAppendedReportTest, TabSections) {
  const std::string path = write("Client\tFee Payments\t\r\n100\t-3.00\t\r\n");
  ASSERT_TRUE(ProcessAppendedReport(path));
  // A tab-split Payment row: -3.00 flips to 3.00.
  EXPECT_EQ(TempFolder::read(path), "Transaction Type\tClient\tFees\t\r\nPayment\t100\t3.00\t\r\n");
}

// Every failure returns false, leaves the file's bytes as written, and shows an error-kind
// message.
TEST_F(ProcessAppendedReportTest, FailuresLeaveTheChosenFileAsItWas) {
  const struct {
    const char* name;
    const char* bytes;
    const char* message;
  } cases[] = {
      {"no delimiter", "Billings Date Amount\r\n100 125.00\r\n",
       "Quillcastor was unable to identify the delimiter used in the output file.\r\rPlease contact WFD, Inc. "
       "for assistance."},
      {"no section", "Client|Date|\r\n100|01/02/24|\r\n",
       "The output file you have selected is not in the required format."},
      {"a later header without a section", "Client|Billings|\r\n1|2.00|\r\nClient|Other|\r\n",
       "The output file you have selected is not in the required format."},
      {"empty", "", "The output file you have selected is not in the required format."},
  };
  // `write` reuses one path for each case. The listing shows only the backup and the file after
  // every failure, so the backup is made even when processing then fails.
  for (const auto& c : cases) {
    ui.clear();
    const std::string path = write(c.bytes);
    EXPECT_FALSE(ProcessAppendedReport(path)) << c.name;
    EXPECT_EQ(TempFolder::read(path), c.bytes) << c.name;
    EXPECT_EQ(ui.lastText(), c.message) << c.name;
    EXPECT_EQ(ui.shown().back().kind, platform::ui::Kind::Error) << c.name;
    // No work file is left behind; the backup stays.
    EXPECT_EQ(filesIn(dir / "q1.2025"), (std::vector<std::string>{"export.bak", "export.txt"})) << c.name;
  }
}

TEST_F(ProcessAppendedReportTest, AFileThatCannotBeBackedUpIsNotTouched) {
  const std::string path = write("Client|Billings|\r\n");
  // A folder at the backup's path makes the backup fail before the file is changed.
  std::filesystem::create_directory(dir / "q1.2025/export.bak");  // the backup's place is taken by a folder
  EXPECT_FALSE(ProcessAppendedReport(path));
  EXPECT_EQ(ui.lastText(), "Quillcastor was unable to make a backup of " + path +
                               " and cannot complete your operation at this time.\r\rPlease contact WFD, Inc. for "
                               "assistance.");
  EXPECT_EQ(TempFolder::read(path), "Client|Billings|\r\n");
}

}  // namespace
}  // namespace vexo::manager
