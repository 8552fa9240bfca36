// The e-mail recipient list of stacked reports: what the dialog is offered,
// and what the file keeps after a choice.
#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "store_test_support.h"
#include "vexos/store/recipient_list.h"

namespace vexo::store {
namespace {

// Each choose call runs ChooseEmailRecipient with "03" against the temporary folder. A lambda
// stands in for the dialog: it records the list offered and the preselected index, then returns
// m_answer, where nullopt plays a cancel.
class RecipientListTest : public ::testing::Test {
 protected:
  bool choose(std::string& recipient) {
    return ChooseEmailRecipient(m_data.path(), "03", recipient,
                                [this](const std::vector<std::string>& list, std::optional<std::size_t> selected) {
                                  m_offered = list;
                                  m_selected = selected;
                                  return m_answer;
                                });
  }
  std::string file() const { return testing::TempFolder::read(m_data.file("VEmlTo03.LST")); }

  testing::TempFolder m_data;
  platform::ui::ScriptedUi m_ui;
  // Declared after m_ui, so m_ui exists before the scope points UI messages at it, and the scope
  // ends first.
  platform::ui::ScopedUi m_scope{m_ui};
  std::optional<std::string> m_answer;
  std::vector<std::string> m_offered;
  std::optional<std::size_t> m_selected;
};

// With no list file, only the given recipient is offered. The answer is trimmed, and the file is
// written sorted with CRLF line ends, which puts adam before zoe.
TEST_F(RecipientListTest, WithoutAListTheGivenRecipientIsOfferedAndTheChoiceKept) {
  std::string recipient = "zoe@example.com";
  m_answer = "  adam@example.com ";
  EXPECT_TRUE(choose(recipient));
  EXPECT_EQ(m_offered, (std::vector<std::string>{"zoe@example.com"}));
  EXPECT_EQ(m_selected, 0u);
  EXPECT_EQ(recipient, "adam@example.com");
  EXPECT_EQ(file(), "adam@example.com\r\nzoe@example.com\r\n");
}

TEST_F(RecipientListTest, TheListStaysSortedWithoutDuplicates) {
  m_data.write("vemlto03.lst", "mary@example.com\nAnn@example.com\r\n\r\nmary@example.com\n");
  std::string recipient = "ann@example.com";
  m_answer = "MARY@example.com";
  EXPECT_TRUE(choose(recipient));
  EXPECT_EQ(m_offered, (std::vector<std::string>{"Ann@example.com", "mary@example.com"}));
  EXPECT_EQ(m_selected, 0u);  // the given recipient is chosen in the list
  EXPECT_EQ(recipient, "MARY@example.com");
  EXPECT_EQ(testing::TempFolder::read(m_data.file("vemlto03.lst")), "Ann@example.com\r\nmary@example.com\r\n");
}

// A cancel, a blank answer and a two-line answer all return false and leave the recipient and the
// file untouched. The message checked after the loop is the one for the last, two-line answer.
TEST_F(RecipientListTest, CancelBlankAndTwoLineAnswersChangeNothing) {
  m_data.write("VEmlTo03.LST", "ann@example.com\r\n");
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>{}, std::optional<std::string>{"   "}, std::optional<std::string>{"a@x\r\nb@y"}}) {
    std::string recipient = "ann@example.com";
    m_answer = answer;
    EXPECT_FALSE(choose(recipient));
    EXPECT_EQ(recipient, "ann@example.com");
    EXPECT_EQ(file(), "ann@example.com\r\n");
  }
  EXPECT_EQ(m_ui.lastText(), "An e-mail recipient cannot span more than one line.");
}

}  // namespace
}  // namespace vexo::store
