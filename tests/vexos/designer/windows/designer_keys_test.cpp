// The designer from the keyboard under a real X server, the keys pressed
// through the window system (xdotool) as a person presses them: Alt and a
// tab's letter from the column area, Down in a strip of one line, and a
// date box of the field property editor with select all and a date typed
// over the one it holds. A picture of the screen at each step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "platform/ui/ui.h"
#include "tests/kestrun/end_to_end.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/x_keys.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/designer/windows/field_edit_window.h"
#include "vexos/designer/windows/open_designer.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
using testsupport::PressKeys;
using F = store::ReportFamily;

constexpr char kPictures[] = "vexo_designer_keys_test";

class DesignerKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::XdotoolInstalled())
      GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server: no "
                      "key can be pressed through the window system.";
    kestrun::testing::CopyOffice(DemoOffice::Get().Folder(), m_folder.path());
  }

  // The transactions report "Fee Journal" (one line a column) in the
  // designer, active with the keyboard; `drive` works it, then it is left.
  void design(std::function<void(TEditVEXOF&)> drive, F family = F::Transactions,
              const std::string& report = "Fee Journal", int screenWidth = 1280) {
    auto set = OpenDemoSet(family, report, m_folder.path());
    DesignerHooks hooks;
    hooks.screenWidth = screenWidth;
    hooks.desktopHeight = 800;
    hooks.shown = [drive](TEditVEXOF& window) {
      window.activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kEventualLimitMs));
      drive(window);
      window.ExitBitBtnClick();
    };
    OpenSelectedReport(nullptr, DemoSession(m_folder.path()), *set, m_definition, DesignUse::Design, hooks);
  }

  static QString focusedText() {
    const auto* label = dynamic_cast<const QLabel*>(QApplication::focusWidget());
    return label ? label->text().trimmed() : QString();
  }

  testing_support::TempFolder m_folder;
  store::ReportDefinition m_definition;
  platform::ui::ScriptedUi m_ui;
  platform::ui::ScopedUi m_scoped{m_ui};
};

TEST_F(DesignerKeys, FromTheColumnsDownKeepsTheStripAndAltCGivesTheCasePageTheKeys) {
  bool driven = false;
  design([&](TEditVEXOF& window) {
    window.columnBox(1)->setFocus();
    ASSERT_EVENTUALLY_WITH_EVENTS(window.columnBox(1)->hasFocus());
    // Down has no line to go to: the field names stay in view. (Right
    // after it: once the focus is on column 2, Down was handled.)
    ASSERT_TRUE(PressKeys("Down"));
    ASSERT_TRUE(PressKeys("Right"));
    ASSERT_EVENTUALLY_WITH_EVENTS(window.columnBox(2)->hasFocus());
    EXPECT_EQ(window.ScrollBox1->verticalScrollBar()->value(), 0);
    EXPECT_EQ(window.columnBox(1)->mapTo(window.ScrollBox1->viewport(), QPoint(0, 0)).y(), 0);
    testsupport::SaveScreenPicture(kPictures, "down-in-one-line");
    // Alt+C: the Case page, its first entry with the focus; Down goes on to the next.
    ASSERT_TRUE(PressKeys("alt+c"));
    ASSERT_EVENTUALLY_WITH_EVENTS(window.PageControl1->tabText(window.PageControl1->currentIndex()) == "&Case");
    EXPECT_EVENTUALLY_WITH_EVENTS(focusedText() == "Case suffix") << focusedText().toStdString();
    testsupport::SaveScreenPicture(kPictures, "alt-c-from-the-columns");
    ASSERT_TRUE(PressKeys("Down"));
    EXPECT_EVENTUALLY_WITH_EVENTS(focusedText() == "Case Alternate ID") << focusedText().toStdString();
    driven = true;
  });
  EXPECT_TRUE(driven);
}

// The column numbers and the boxes agree: each box the column area shows
// has its column's number above it, and no number stands where no box
// position shows, as the arrow keys walk the columns (the last one the
// next empty column). A screen for seven columns, as a wider one has more.
TEST_F(DesignerKeys, EachBoxInViewHasItsColumnNumberAbove) {
  bool walked = false;
  design(
      [&](TEditVEXOF& window) {
        QWidget* viewport = window.ScrollBox1->viewport();
        const int left = viewport->mapToGlobal(QPoint(0, 0)).x();
        const int right = left + viewport->width();
        // The number label of column `column`, shown, or nothing.
        const auto numberOf = [&window](int column) -> QLabel* {
          for (int n = 1; QLabel* label = window.columnNumberLabel(n); ++n)
            if (label->isVisible() && label->text().split(' ').front() == QString::number(column)) return label;
          return nullptr;
        };
        const auto agree = [&]() -> ::testing::AssertionResult {
          for (int slot = 1; slot <= kColumnBoxes; ++slot) {
            ColumnBoxView* box = window.columnBox(slot);
            if (!box->isVisible()) continue;
            const int boxLeft = box->mapToGlobal(QPoint(0, 0)).x();
            if (boxLeft < left || boxLeft + box->width() > right) continue;  // not in view whole
            const int column = window.model().box(slot).column();
            QLabel* label = numberOf(column);
            if (!label) return ::testing::AssertionFailure() << "no number over the box of column " << column;
            const int centre = label->mapToGlobal(label->rect().center()).x();
            if (centre < boxLeft || centre > boxLeft + box->width())
              return ::testing::AssertionFailure() << "number " << column << " is not over its box";
          }
          for (int n = 1; QLabel* label = window.columnNumberLabel(n); ++n) {
            const int centre = label->mapToGlobal(label->rect().center()).x();
            if (label->isVisible() && (centre < left || centre > right))
              return ::testing::AssertionFailure() << "number " << label->text().toStdString() << " stands outside the boxes";
          }
          return ::testing::AssertionSuccess();
        };
        window.columnBox(1)->setFocus();
        ASSERT_EVENTUALLY_WITH_EVENTS(window.columnBox(1)->hasFocus());
        EXPECT_TRUE(agree());
        int column = 1;
        for (int slot = 1; slot <= kColumnBoxes; ++slot)
          if (window.columnBox(slot)->isVisible()) column = std::max(column, window.model().box(slot).column());
        ASSERT_GE(column, 7) << "the report shows fewer boxes than the screen has room for";
        for (int step = 2; step <= column; ++step) {
          ASSERT_TRUE(PressKeys("Right"));
          ASSERT_EVENTUALLY_WITH_EVENTS(window.currentBox() && window.model().box(window.currentBox()->slot()).column() == step);
          EXPECT_TRUE(agree()) << "on column " << step;
        }
        EXPECT_TRUE(numberOf(column)) << column;
        testsupport::SaveScreenPicture(kPictures, "column-numbers-over-boxes");
        walked = true;
      },
      F::Cases, "Fees by Atty", 800);
  EXPECT_TRUE(walked);
}

TEST_F(DesignerKeys, ADateBoxTakesSelectAllAndADateTypedOverItsOwn) {
  bool edited = false;
  design([&](TEditVEXOF& window) {
    WhenDialogShows(&window, [&](QWidget& dialog) {
      auto* editor = dynamic_cast<TFieldEditF*>(&dialog);
      ASSERT_NE(editor, nullptr);
      // The editor active with the keyboard, as it opens for a person.
      editor->activateWindow();
      ASSERT_EVENTUALLY_WITH_EVENTS(editor->isAncestorOf(QApplication::focusWidget()));
      QLineEdit* from = editor->FromDate->findChild<QLineEdit*>();
      QLineEdit* to = editor->ToDate->findChild<QLineEdit*>();
      ASSERT_EQ(from->text(), "01/01/24");
      // A click after the date the box holds, then a date typed: it takes
      // the place of the whole date.
      const QPoint end = from->mapToGlobal(QPoint(from->width() / 2, from->height() / 2));
      ASSERT_TRUE(testsupport::ClickAt(end.x(), end.y()));
      ASSERT_EVENTUALLY_WITH_EVENTS(editor->FromDate->hasFocus());
      ASSERT_TRUE(testsupport::TypeKeys("0215"));
      EXPECT_EVENTUALLY_WITH_EVENTS(from->text() == "02/15") << from->text().toStdString();
      // Select all, and a date typed over all of it.
      ASSERT_TRUE(PressKeys("ctrl+a"));
      ASSERT_TRUE(testsupport::TypeKeys("010185"));
      EXPECT_EVENTUALLY_WITH_EVENTS(from->text() == "01/01/85") << from->text().toStdString();
      EXPECT_EQ(editor->FromDate->date(), QDate(1985, 1, 1));
      // Tab to the next box, and a date typed over its own from its start.
      ASSERT_TRUE(PressKeys("Tab"));
      ASSERT_EVENTUALLY_WITH_EVENTS(editor->ToDate->hasFocus());
      ASSERT_TRUE(testsupport::TypeKeys("063024"));
      EXPECT_EVENTUALLY_WITH_EVENTS(to->text() == "06/30/24") << to->text().toStdString();
      EXPECT_EQ(editor->ToDate->date(), QDate(2024, 6, 30));
      testsupport::SaveScreenPicture(kPictures, "dates-typed-over");
      EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
      editor->reject();
      edited = true;
    });
    QTest::mouseDClick(window.columnBox(1), Qt::LeftButton);
  });
  EXPECT_TRUE(edited);
}

}  // namespace
}  // namespace vexo::designer::windows
