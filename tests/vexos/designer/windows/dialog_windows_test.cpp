// The designer's small dialogs as windows: each shown, driven as a user
// would, its answer read back, and a picture of it saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "vexos/designer/windows/design_dialog_windows.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
namespace ui = platform::ui;

// The test's name, given with each shot's name to SaveShot.
constexpr char kTest[] = "vexo_designer_dialog_windows_test";

// Each test gets a scripted UI installed, so message boxes are recorded and answered from a queue
// instead of blocking.
class DialogWindows : public ::testing::Test {
 protected:
  ui::ScriptedUi m_ui;
  ui::ScopedUi m_scoped{m_ui};
};

TEST_F(DialogWindows, MultipleRangesCopiesFromAndRefusesPairsOutOfOrder) {
  MultipleRangeForm form;
  form.heading = MultipleRangeForm::Heading("I", "Client office code");
  form.fieldCode = "A11";
  form.maxLength = 2;
  form.upperCase = true;
  // Pairs are 0-based while the dialog's edits are numbered from 1: edit row 3 writes pairs[2], as
  // the last check shows.
  form.pairs[0] = {"01", "02"};
  TMultRngF dialog(form);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  // Typing is cut to the field's length and upper-cased.
  dialog.fromEdit(3)->setFocus();
  // With maxLength 2 and upperCase set, typing "hrx" leaves "HR".
  QTest::keyClicks(dialog.fromEdit(3), "hrx");
  EXPECT_EQ(dialog.fromEdit(3)->text().toStdString(), "HR");
  // Moving focus to an empty To edit copies its From and selects it, ready to be typed over.
  dialog.toEdit(3)->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(dialog.toEdit(3)->text().toStdString(), "HR");
  EXPECT_EQ(dialog.toEdit(3)->selectedText().toStdString(), "HR");
  dialog.fromEdit(2)->setText("B");
  dialog.toEdit(2)->setText("A");
  SaveShot(dialog, kTest, "multiple_ranges");
  // "B" to "A" is out of order: OK is refused, the dialog stays and focus goes back to that row's
  // From.
  dialog.BitBtn1->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(form.confirmed);
  EXPECT_EQ(m_ui.lastText(), "'B' and 'A' are out of order!");
  EXPECT_TRUE(dialog.fromEdit(2)->hasFocus());
  // With "C" the pair is in order, so OK closes and writes every row into the form.
  dialog.toEdit(2)->setText("C");
  dialog.BitBtn1->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(form.confirmed);
  EXPECT_EQ(form.pairs[1].To, "C");
  EXPECT_EQ(form.pairs[2].From, "HR");
}

TEST_F(DialogWindows, HeaderCommentClosedByItsCloseBoxCancelsTheRunOnYes) {
  // Both answers are tried on a fresh form and dialog each time.
  for (ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
    m_ui.clear();
    HeaderCommentForm form;
    THdrCommF dialog(form);
    dialog.show();
    QTest::keyClicks(dialog.Edit1, "Year end");
    if (answer == ui::Answer::Yes) SaveShot(dialog, kTest, "header_comment");
    m_ui.queueAnswer(answer);
    // Closing by the close box asks whether to cancel the print; only Yes sets printCancelled.
    dialog.close();
    EXPECT_EQ(m_ui.lastText(), "Cancel the printing of this report?");
    EXPECT_EQ(form.printCancelled, answer == ui::Answer::Yes);
    // The typed comment is kept whichever answer is given.
    EXPECT_EQ(form.comment, "Year end");
  }
  HeaderCommentForm form;
  THdrCommF dialog(form);
  dialog.show();
  // The check box becomes dontAsk; OK asks no question and does not cancel the print.
  dialog.CheckBox1->setChecked(true);
  m_ui.clear();
  dialog.BitBtn1->click();
  EXPECT_TRUE(m_ui.shown().empty());
  EXPECT_TRUE(form.confirmed);
  EXPECT_FALSE(form.printCancelled);
  EXPECT_TRUE(form.dontAsk);
}

TEST_F(DialogWindows, SmallDialogsReturnTheirAnswers) {
  {
    DateOptionsForm form;
    TDateOptsF dialog(form);
    dialog.show();
    // Button 1 of the period group gives a quarterly period.
    dialog.RadioGroup1->button(1)->click();
    dialog.CheckBox1->setChecked(true);
    SaveShot(dialog, kTest, "date_options");
    dialog.SaveBitBtn->click();
    EXPECT_TRUE(form.confirmed);
    EXPECT_EQ(form.period, DatePeriod::Quarter);
    EXPECT_TRUE(form.hideDetail);
  }
  {
    DateOptionsForm form;
    TDateOptsF dialog(form);
    dialog.show();
    // Leaving by this button leaves the form unconfirmed.
    dialog.ExitFindBitBtn->click();
    EXPECT_FALSE(form.confirmed);
  }
  {
    // -1 before the dialog; the clicked button's index is written back.
    int choice = -1;
    TAddrSortF dialog(choice);
    dialog.show();
    dialog.RadioGroup1->button(6)->click();
    SaveShot(dialog, kTest, "address_sort");
    dialog.SaveBitBtn->click();
    EXPECT_EQ(choice, 6);
  }
  {
    CalcNameForm form;
    TGetCalcF dialog(form);
    dialog.show();
    // Trailing spaces are trimmed from the name.
    QTest::keyClicks(dialog.Edit1, "Write Up/Down   ");
    SaveShot(dialog, kTest, "calculated_field_name");
    dialog.BitBtn1->click();
    EXPECT_TRUE(form.confirmed);
    EXPECT_EQ(form.name, "Write Up/Down");
  }
  {
    AnnotationForm form;
    form.caption = AnnotationForm::Caption("Client List");
    form.text = "Old";
    TAnnoF dialog(form);
    dialog.show();
    // Text longer than 500 characters is cut to 500.
    dialog.Memo1->setPlainText(QString(600, 'x'));
    EXPECT_EQ(dialog.Memo1->toPlainText().size(), 500);
    // Cancel leaves the form's text as it was.
    dialog.CancelBitBtn->click();
    EXPECT_FALSE(form.confirmed);
    EXPECT_EQ(form.text, "Old");
  }
}

TEST_F(DialogWindows, ViewAllShowsTheLayoutGrid) {
  FullViewContent content;
  content.caption = "Quillcastor VEXO Report Designer     Fees by Atty";
  // Columns 1 to 3 are in use; the grid opens with its current column at index 2, the last used
  // one.
  content.highestUsedColumn = 3;
  for (int n = 1; n <= 21; ++n)
    content.headers.push_back("      " + std::to_string(n) + (n <= 3 ? "  (" + std::to_string(10 + n) + ")" : ""));
  const std::vector<std::vector<std::string>> columns = {
      {" resp atty 1", " code", "", "", "", ""},
      {" client code", "", "", "", "", ""},
      {" act fee $", "", "01/01/24-", "12/31/24", "", ""},
  };
  // Six rows of cells, each 14 high except the row at index 4, which is 0.
  for (int r = 0; r < 6; ++r) {
    std::vector<std::string> row(21);
    for (std::size_t c = 0; c < 3; ++c) row[c] = columns[c][static_cast<std::size_t>(r)];
    content.cells.push_back(row);
    content.rowHeights.push_back(r == 4 ? 0 : 14);
  }
  TFullViewF dialog(content, 11);
  dialog.resize(900, 200);
  dialog.show();
  EXPECT_EQ(dialog.StringGrid1->toolTip().toStdString(), "Enter or Escape exits");
  EXPECT_TRUE(dialog.StringGrid1->isRowHidden(5));
  EXPECT_EQ(dialog.StringGrid1->currentColumn(), 2);
  // Every text whole: the cells', and the header's number above its width.
  EXPECT_EQ(ViewAllTextsCut(dialog), std::vector<std::string>{});
  const QFontMetrics metrics(dialog.StringGrid1->font());
  // Each row is at least two text lines high.
  EXPECT_GE(dialog.StringGrid1->rowHeight(0), 2 * metrics.height());
  // Each used column fits its bracketed number plus the text margin on both sides.
  for (int c = 0; c < 3; ++c)
    EXPECT_LE(metrics.horizontalAdvance(QString("(%1)").arg(11 + c)) + 2 * kFullViewTextMargin,
              dialog.StringGrid1->columnWidth(c));
  // A used column is wider than an empty one.
  EXPECT_GT(dialog.StringGrid1->columnWidth(0), dialog.StringGrid1->columnWidth(10));
  SaveShot(dialog, kTest, "view_all");
  // Escape closes the dialog, as its tooltip says.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace vexo::designer::windows
