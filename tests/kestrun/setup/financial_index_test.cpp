// The financial column index and its groups.
#include "kestrun/setup/financial_index.h"

#include <gtest/gtest.h>

namespace kestrun::setup {
namespace {

TEST(FinancialIndex, GroupsOfFAndXColumns) {
  RunState state;
  state.UsedCodes = {"A01", "F11", "F12", "F25", "F31", "F41", "F49", "F79", "X21", "X61", "X88", "X99", "X92"};
  const std::vector<int> columns = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (std::size_t i = 0; i < state.UsedCodes.size(); ++i) {
    state.Setup.RunFields[i].Code = state.UsedCodes[i];
    state.Setup.RunFields[i].PrintColumn = columns[i];
  }
  ParseFFields(state);
  const FinancialColumnIndex& fi = state.Financial;
  // F12 is range-only: it moves the start on and takes no position.
  ASSERT_EQ(fi.FIndex.size(), 13u);
  EXPECT_EQ(fi.FIndex[1], 1);
  EXPECT_EQ(fi.FIndex[2], 3);
  EXPECT_EQ(fi.FIndex[6], 7);
  EXPECT_EQ(fi.F1.First, 1);
  EXPECT_EQ(fi.F1.Last, 1);
  EXPECT_EQ(fi.F2.First, 2);
  EXPECT_EQ(fi.F3.First, 3);
  EXPECT_EQ(fi.F4.First, 4);
  EXPECT_EQ(fi.F49.First, 5);
  EXPECT_EQ(fi.F7.First, 6);
  ASSERT_EQ(fi.XIndex.size(), 6u);
  EXPECT_EQ(fi.XIndex[1], 8);
  EXPECT_EQ(fi.X2.First, 1);   // X21
  EXPECT_EQ(fi.X4.First, 2);   // X61 (and X3)
  EXPECT_EQ(fi.X3.First, 2);
  EXPECT_EQ(fi.X4.Last, 3);    // X88
  EXPECT_EQ(fi.X1.First, 4);   // X99 belongs to X1 and X3
  EXPECT_EQ(fi.X3.Last, 4);
  EXPECT_EQ(fi.X2.Last, 5);    // X92 belongs to X2
}

TEST(FinancialIndex, NoFinancialCodesGiveEmptyIndexes) {
  RunState state;
  state.UsedCodes = {"A01", "B01"};
  state.Setup.RunFields[0].PrintColumn = 1;
  state.Setup.RunFields[1].PrintColumn = 2;
  ParseFFields(state);
  EXPECT_TRUE(state.Financial.FIndex.empty());
  EXPECT_TRUE(state.Financial.XIndex.empty());
  EXPECT_EQ(state.Financial.X1.First, 0);
  EXPECT_EQ(state.Financial.F1.Last, 0);
}

}  // namespace
}  // namespace kestrun::setup
