/*
 * Pins the fourteen characters barred from file names, in their order, and checks that
 * FirstInvalidFileNameChar finds the earliest one in a name.
 */
#include "common/constants.h"

#include <gtest/gtest.h>

#include <string>

namespace vexo::common {
namespace {

TEST(InvalidFileNameChars, TheFourteenInTheirOrder) {
  EXPECT_EQ(std::string(InvalidFileNameChars.begin(), InvalidFileNameChars.end()),
            "/\\:*?\"<>|+=,[]");
  EXPECT_EQ(InvalidFileNameChars.at(3), '*');
  EXPECT_EQ(InvalidFileNameChars.at(9), '+');
}

TEST(InvalidFileNameChars, FirstOneInAName) {
  EXPECT_FALSE(FirstInvalidFileNameChar("Monthly fees 01").has_value());
  EXPECT_FALSE(FirstInvalidFileNameChar("").has_value());
  // Here '+' is reported although '/' comes first in the set, so the earlier position in the name
  // decides.
  EXPECT_EQ(FirstInvalidFileNameChar("a+b/c"), '+');
  EXPECT_EQ(FirstInvalidFileNameChar("Report [1]"), '[');
  EXPECT_EQ(FirstInvalidFileNameChar("x,y"), ',');
}

}  // namespace
}  // namespace vexo::common
