// The history files beside the fee and billing files: each opens with the
// live file's field descriptors and its own record buffer, and reads its
// records through them; a missing history file stops the set-up. Then the
// key paths a revenue allocation reads the files on.
#include "kestrun/setup/allocation_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/source_files.h"
#include "tests/kestrun/setup/source_fixture.h"

namespace kestrun::setup {
namespace {

using testing::SourceOffice;
using R = demo_office::RecordBuilder;

struct HistoryCase {
  const char* Name;
  bool Fees;  // the fee history, else the billing history
  int Slot, LiveSlot, RecordLength;
  const char* FileName;
};

class HistoryFiles : public ::testing::TestWithParam<HistoryCase> {
 protected:
  HistoryFiles() {
    office.WriteEmpty({"Fee.qf", "Bill.qf"});
    const HistoryCase& c = GetParam();
    office.Write(c.FileName, {[](R& r) {
                   r.Text("ClientCode", "1002").RightText("CaseSuffix", "1").Text("TrType", "B");
                   r.FileDate("TrDate", {2023, 2, 1});
                 }});
  }
  void Open() {
    if (GetParam().Fees) {
      OpenHistoryFeeFile(state());
    } else {
      OpenHistoryBillingFile(state());
    }
  }
  RunState& state() { return *office.state; }

  SourceOffice office{ReportFamily::RevenueAllocation};
};

TEST_P(HistoryFiles, OpenWithTheLiveFilesDescriptorsAndReadThroughThem) {
  const HistoryCase& c = GetParam();
  Open();
  auto& files = state().Files;
  ASSERT_TRUE(files.BtrIsOpen(c.Slot));
  EXPECT_EQ(files.BtrGetIndex(c.Slot), 1);
  auto live = files.Structure(c.LiveSlot);
  auto history = files.Structure(c.Slot);
  ASSERT_TRUE(live && history);
  EXPECT_NE(live, history);
  EXPECT_EQ(history->GetBuffer().size(), static_cast<std::size_t>(c.RecordLength));
  EXPECT_TRUE(history->AutoUnpack);
  // The key fields registered now reach both files.
  if (c.Fees) {
    DefineFeeKeyFields(state());
  } else {
    DefineBillKeyFields(state());
  }
  ASSERT_TRUE(history->GetField(1));
  EXPECT_EQ(history->GetField(1), live->GetField(1));
  ASSERT_TRUE(history->FindRecord(files, "1002", 3));
  EXPECT_EQ(history->GetField(1)->GetAsString(), "1002   ");
  EXPECT_EQ(history->GetField(2)->GetAsString(), "      1");
}

TEST_P(HistoryFiles, AMissingHistoryFileStopsTheSetUp) {
  std::filesystem::remove(office.Path(GetParam().FileName));
  try {
    Open();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    // The record-file layer's message names the file.
    EXPECT_NE(std::string(e.what()).find(GetParam().FileName), std::string::npos) << e.what();
  }
  EXPECT_FALSE(state().Files.BtrIsOpen(GetParam().Slot));
}

INSTANTIATE_TEST_SUITE_P(Table, HistoryFiles,
                         ::testing::Values(HistoryCase{"Fees", true, sources::kFeeHistorySlot, sources::kFeeFileSlot,
                                                       80, "HFee.qf"},
                                           HistoryCase{"Billings", false, sources::kBillHistorySlot,
                                                       sources::kBillFileSlot, 86, "HBill.qf"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(AllocationKeys, FeeFilesByInvoiceAndTheBillingHistoryByClient) {
  SourceOffice office(ReportFamily::RevenueAllocation);
  office.WriteEmpty({"Fee.qf", "HFee.qf", "Bill.qf", "HBill.qf"});
  RunState& state = *office.state;
  OpenHistoryFeeFile(state);
  OpenHistoryBillingFile(state);
  SelectAllocationKeys(state);
  EXPECT_EQ(state.Files.BtrGetIndex(sources::kFeeFileSlot), 4);
  EXPECT_EQ(state.Files.BtrGetIndex(sources::kFeeHistorySlot), 4);
  EXPECT_EQ(state.Files.BtrGetIndex(sources::kBillHistorySlot), 1);
}

}  // namespace
}  // namespace kestrun::setup
