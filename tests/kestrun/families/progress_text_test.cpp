// The progress line names each part of the key a loop is at.
#include "kestrun/families/progress_text.h"

#include <gtest/gtest.h>

namespace kestrun::families {
namespace {

// The key is the raw key text a loop is at; shown is the whole progress line expected for it.
struct KeyCase {
  const char* name;
  ProgressKey kind;
  const char* key;
  const char* shown;
};

class ProgressLine : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ProgressLine, NamesWhatTheNumbersAre) {
  // Checks the returned text first, then the same text written into a kept string.
  EXPECT_EQ(ProgressText(GetParam().kind, GetParam().key), GetParam().shown);
  // Written over a kept text, longer and shorter ones alike: nothing of the
  // earlier record's line stays.
  for (const char* earlier : {"", "Client 9999999, case 9999999 and more"}) {
    // A kept string starting empty and one longer than any expected line: ProgressTextInto must
    // replace the whole content, not just overwrite its front.
    std::string kept = earlier;
    ProgressTextInto(kept, GetParam().kind, GetParam().key);
    EXPECT_EQ(kept, GetParam().shown) << "over '" << earlier << "'";
  }
}

// Leading and trailing blanks around each number are dropped. A blank case ("1001" + spaces) or a
// key too short to hold a case leaves out ", case" and shows only the client.
INSTANTIATE_TEST_SUITE_P(
    Keys, ProgressLine,
    ::testing::Values(KeyCase{"ClientAndCase", ProgressKey::ClientAndCase, "   7186  28473", "Client 7186, case 28473"},
                      KeyCase{"ClientCodeLeftAligned", ProgressKey::ClientAndCase, "1001         7",
                              "Client 1001, case 7"},
                      KeyCase{"BlankCase", ProgressKey::ClientAndCase, "1001          ", "Client 1001"},
                      KeyCase{"ShortKey", ProgressKey::ClientAndCase, "1001", "Client 1001"},
                      KeyCase{"Client", ProgressKey::Client, "   7186", "Client 7186"},
                      KeyCase{"Case", ProgressKey::Case, "  28473", "Case 28473"},
                      KeyCase{"AlternateId", ProgressKey::AlternateId, "SMITH-2024          ", "Alternate id SMITH-2024"},
                      KeyCase{"Employee", ProgressKey::Employee, "JDS ", "Employee JDS"},
                      KeyCase{"Invoice", ProgressKey::Invoice, "  104233", "Invoice 104233"},
                      KeyCase{"Attorney", ProgressKey::Attorney, "AAA ", "Attorney AAA"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrun::families
