// The manager's e-mail settings window and small dialogs, driven offscreen as
// a user would; each leaves a picture under build/screenshots.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/constants.h"
#include "platform/ui/ui.h"
#include "tests/platform/temp_folder.h"
#include "vexos/manager/windows/choice_dialogs.h"
#include "vexos/manager/windows/email_settings_dialog.h"
#include "vexos/manager/windows/report_dialogs.h"

namespace vexo::manager::windows {
namespace {

// Fixture shared by every test here: one QApplication for the suite, a scripted UI per test, and
// helpers that save a picture of a window and find a button by its caption.
class ManagerDialogsTest : public testing::Test {
 protected:
  // QApplication keeps references to argc and argv while it lives, so both are static; the
  // application is built once, before the first test creates any widget.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "vexo_manager_windows_test";
    static char* argv[] = {name, nullptr};
    s_app = std::make_unique<QApplication>(argc, argv);
  }
  // The application is destroyed once, after the suite's last test.
  static void TearDownTestSuite() { s_app.reset(); }

  // Saves what the window shows now.
  static void screenshot(QWidget& window, const std::string& name) {
    // Pictures go under the build directory, in one folder for this test binary;
    // create_directories does nothing when the folder already exists.
    const std::filesystem::path folder = std::filesystem::path(VEXO_BINARY_DIR) / "screenshots" / "vexo_manager_windows_test";
    std::filesystem::create_directories(folder);
    // Pending layout and paint events run first, so the grab shows the window as the test has left
    // it.
    QApplication::processEvents();
    // EXPECT rather than ASSERT, so an oversized window is reported but its picture is still
    // saved.
    EXPECT_LE(window.width(), 1280);
    EXPECT_LE(window.height(), 800);
    EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / (name + ".png")).string())));
  }
  // Compares the raw caption, '&' included, so callers pass "&OK"; with no match it records a
  // non-fatal failure and returns null.
  static QPushButton* button(QWidget& window, const QString& text) {
    for (QPushButton* b : window.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  static std::unique_ptr<QApplication> s_app;
  // Dialog messages land here; tests read the latest one through ui.lastText().
  platform::ui::ScriptedUi ui;
  // Declared after ui, so it is built after it and destroyed before it.
  platform::ui::ScopedUi scoped{ui};
};

std::unique_ptr<QApplication> ManagerDialogsTest::s_app;

TEST_F(ManagerDialogsTest, EmailSettingsWindowReordersChecksAndSaves) {
  testing_support::TempFolder dir;
  // The configuration is backed by an ini file in a temporary folder.
  store::WorkstationConfig config{platform::registry::Registry(dir / "registry.ini")};
  // The host is written before load, so the save below can be checked to keep it.
  ASSERT_TRUE(config.registry().writeString(common::kHostKey, common::kAutoEmailHostValue, "mail.office.example", true));
  EmailSettings settings;
  settings.load(config);
  EmailSettingsDialog dialog(settings, config);
  dialog.show();
  QTableWidget* grid = dialog.methodGrid();
  // The grid has three methods, with the emailer first and checked.
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(0, 0)->text(), "Quillcastor Emailer");
  EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
  EXPECT_EQ(grid->item(1, 0)->text(), "Mozilla Thunderbird (open source download)");
  EXPECT_TRUE(dialog.bodyMemo()->isEnabled());  // custom text is the empty value's mode
  screenshot(dialog, "email_settings");

  // Thunderbird to the top, checked.
  grid->setCurrentCell(1, 0);
  // The Up button swaps the current row with the one above it, so row 1 becomes row 0 and the
  // current row follows it.
  QTest::mouseClick(dialog.upButton(), Qt::LeftButton);
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->item(0, 0)->text(), "Mozilla Thunderbird (open source download)");
  grid->item(0, 0)->setCheckState(Qt::Checked);
  // The check shows in settings.methods at once, before anything is saved.
  EXPECT_TRUE(settings.methods[0].enabled);

  // A port that is no number is refused when the edit is left.
  dialog.portEdit()->setFocus();
  dialog.portEdit()->setText("abc");
  // checkPort refuses "abc" and reports kEmailPortRefused through the UI; "0" is accepted.
  EXPECT_FALSE(dialog.checkPort());
  EXPECT_EQ(ui.lastText(), kEmailPortRefused);
  dialog.portEdit()->setText("0");
  EXPECT_TRUE(dialog.checkPort());

  dialog.bodyMemo()->setPlainText("Attached.\nThe Office");
  QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The body is stored after a fixed prefix, with its line break written as \r\n.
  EXPECT_EQ(config.registry().readString(common::kHostKey, common::kVexoEmailValue), "|OEi20Attached.\r\nThe Office");
  EXPECT_EQ(config.registry().readString(common::kHostKey, common::kAutoEmailPortValue), "0");
  // The host written before the dialog opened is still there after Save.
  EXPECT_EQ(config.registry().readString(common::kHostKey, common::kAutoEmailHostValue), "mail.office.example");
}

TEST_F(ManagerDialogsTest, UncheckingTheEmailerDisablesItsSender) {
  testing_support::TempFolder dir;
  store::WorkstationConfig config{platform::registry::Registry(dir / "registry.ini")};
  EmailSettings settings;
  // Sender values are set directly on settings; nothing is loaded from or written to config.
  settings.senderFrom = true;
  settings.senderAddress = "billing@office.example";
  EmailSettingsDialog dialog(settings, config);
  dialog.show();
  EXPECT_TRUE(dialog.senderEdit()->isEnabled());
  // Unchecking row 0 disables the sender edit and the sender choice, and clears the address.
  dialog.methodGrid()->item(0, 0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(dialog.senderEdit()->isEnabled());
  EXPECT_FALSE(dialog.senderFromChoice()->isEnabled());
  EXPECT_EQ(dialog.senderEdit()->text(), "");
  // Exit writes nothing.
  QTest::mouseClick(dialog.exitButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The registry file was never created, so Exit wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(dir / "registry.ini"));
}

TEST_F(ManagerDialogsTest, EmailRecipientDialog) {
  // With two addresses the first one starts selected; the choice's text is the one shown when OK
  // is pressed.
  EmailRecipientChoice choice({"ann@client.example", "bob@client.example"});
  EmailRecipientDialog dialog(choice);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Please select an email recipient for this report");
  EXPECT_EQ(dialog.recipients()->currentText(), "ann@client.example");
  screenshot(dialog, "email_recipient");
  dialog.recipients()->setCurrentIndex(1);
  QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
  EXPECT_FALSE(choice.cancelled());
  EXPECT_EQ(choice.text, "bob@client.example");

  EmailRecipientChoice cancelled({"ann@client.example"});
  EmailRecipientDialog again(cancelled);
  again.show();
  QTest::mouseClick(button(again, "&Cancel"), Qt::LeftButton);
  EXPECT_TRUE(cancelled.cancelled());
}

TEST_F(ManagerDialogsTest, TimedRunDialog) {
  // The report name, a time of 21:30:00 and not yet accepted.
  TimedRunChoice choice{"Fee Journal", {21, 30, 0}, false};
  TimedRunDialog dialog(choice);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Quillcastor Timed Stack Execution");
  QFont bold = dialog.font();
  bold.setBold(true);
  const QFontMetrics title(bold);
  // Room for the whole title in a title bar's font (bold, often a fifth
  // larger than a dialog's) beside the bar's icon and three buttons, each as
  // wide as the bar is high (one and a half lines).
  EXPECT_GE(dialog.width(), title.horizontalAdvance(dialog.windowTitle()) * 6 / 5 + 4 * title.height() * 3 / 2);
  EXPECT_EQ(dialog.timeEdit()->time(), QTime(21, 30, 0));
  screenshot(dialog, "timed_run");
  dialog.timeEdit()->setTime(QTime(6, 15, 0));
  QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
  EXPECT_TRUE(choice.accepted);
  // The braces are wrapped in parentheses because their commas would otherwise split the macro's
  // arguments.
  EXPECT_EQ(choice.time, (TimeOfDay{6, 15, 0}));

  // The same choice is reused, so Cancel must set accepted back to false after the earlier OK.
  TimedRunDialog cancelled(choice);
  cancelled.show();
  QTest::mouseClick(button(cancelled, "&Cancel"), Qt::LeftButton);
  EXPECT_FALSE(choice.accepted);
}

TEST_F(ManagerDialogsTest, DuplicateNameDialogRefusesABlankName) {
  DuplicateNameChoice choice({"VEXO Import & Export",
                              "'Fee Journal' already exists in the destination VEXO set.  Please rename it to "
                              "complete the operation.",
                              "New Name for 'Fee Journal' :"});
  DuplicateNameDialog dialog(choice);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "VEXO Import & Export");
  screenshot(dialog, "duplicate_name");
  // Three spaces count as a blank name: OK leaves the dialog open and gives no name.
  QTest::keyClicks(dialog.nameEdit(), "   ");
  QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(choice.given());
  // The message's two lines are separated by \r.
  EXPECT_EQ(ui.lastText(), "You must supply a new name for the report\ror click on Cancel to end this operation.");
  dialog.nameEdit()->setText("Fee Journal 2");
  QTest::mouseClick(button(dialog, "&OK"), Qt::LeftButton);
  EXPECT_TRUE(choice.given());
  EXPECT_EQ(choice.newName(), "Fee Journal 2");
}

// A report name is cut to 14 characters as it is typed or pasted, and the
// line under the field says so then, in every dialog that names a report.
TEST_F(ManagerDialogsTest, AReportNameCutAtFourteenCharactersSaysSo) {
  // Runs the same steps on each dialog; an ASSERT inside returns from this lambda only.
  const auto check = [&](QWidget& dialog, QLineEdit* edit, const std::string& shot) {
    dialog.show();
    auto* note = dialog.findChild<QLabel*>("nameNote");
    ASSERT_NE(note, nullptr);
    edit->setFocus();
    // The text has 17 characters; "0", "2" and "4" are each refused as typed, and the note names
    // the last one, "4".
    QTest::keyClicks(edit, "Open Matters 2024");
    EXPECT_EQ(edit->text(), "Open Matters 2");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "A report name has at most 14 characters: \"4\" was left out.");
    screenshot(dialog, shot);
    // A paste into the middle keeps what was there and says what it left out.
    edit->setText("Open 2024");
    // "Open 2024" has 9 characters, leaving room for 5: the paste at 5 keeps "Matte", so the
    // cursor ends at 5 + 5 = 10, and "rs of " is left out.
    edit->setCursorPosition(5);
    QApplication::clipboard()->setText("Matters of ");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), "Open Matte2024");
    EXPECT_EQ(edit->cursorPosition(), 10);
    EXPECT_EQ(note->text(), "A report name has at most 14 characters: \"rs of \" was left out.");
    // Removing a character hides the note again.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(note->isVisible());
  };
  ReportNameDialog name("Copy Report", true);
  check(name, name.nameEdit(), "report_name_cut");
  AddReportDialog add(store::ReportFamily::Transactions);
  check(add, add.nameEdit(), "add_report_name_cut");
  // A third dialog that names a report, with shorter texts than in the test above.
  DuplicateNameChoice choice({"VEXO Import & Export", "'Fee Journal' already exists.", "New Name for 'Fee Journal' :"});
  DuplicateNameDialog duplicate(choice);
  check(duplicate, duplicate.nameEdit(), "duplicate_name_cut");
}

}  // namespace
}  // namespace vexo::manager::windows
