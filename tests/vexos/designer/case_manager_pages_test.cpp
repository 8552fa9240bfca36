// Case manager pages that stay disabled until their linking field is on the
// report: choosing one says what to select first, and opens it once the
// field is there.
#include <gtest/gtest.h>

#include "tests/vexos/designer/design_fixture.h"

namespace vexo::designer {
namespace {

using namespace testing;

class CaseManagerPages : public DesignFixture {};

TEST_F(CaseManagerPages, ADisabledPageOpensOnceItsLinkingFieldIsOnTheReport) {
  show(F::CaseManager);
  const std::vector<PageInfo>& pages = m_model->catalogue().pages();
  int disabled = -1;
  for (std::size_t i = 0; i < pages.size() && disabled < 0; ++i)
    if (pages[i].visible && !pages[i].enabled && !store::IsBlank(store::TextAt(pages[i].hint, 28, 3)))
      disabled = static_cast<int>(i);
  ASSERT_GE(disabled, 0) << "the demo template links a page to one of its fields";
  const PageInfo page = pages[static_cast<std::size_t>(disabled)];
  EXPECT_FALSE(m_model->chooseCaseManagerPage(disabled));
  std::string caption = page.caption;
  caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
  const std::string link = store::Trim(store::TextAt(page.hint, 1, 26));
  EXPECT_NE(m_ui.lastText().find(caption + " fields for your Case Manager VEXO, you must first select '" + link + "'"),
            std::string::npos)
      << m_ui.lastText();
  EXPECT_FALSE(m_model->catalogue().pages()[static_cast<std::size_t>(disabled)].enabled);

  // The linking field placed: the same choice opens the page.
  const auto index = m_model->catalogue().find("m" + store::Trim(store::TextAt(page.hint, 28, 3)));
  ASSERT_TRUE(index.has_value()) << page.hint;
  ASSERT_TRUE(layout().dropField(1, *index)) << m_ui.lastText();
  m_model->commit(m_doc);
  m_ui.clear();
  EXPECT_TRUE(m_model->chooseCaseManagerPage(disabled)) << m_ui.lastText();
  EXPECT_TRUE(m_model->catalogue().pages()[static_cast<std::size_t>(disabled)].enabled);
  EXPECT_TRUE(m_ui.shown().empty());
}

}  // namespace
}  // namespace vexo::designer
