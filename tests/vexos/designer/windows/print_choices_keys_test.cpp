// "Printing Choices" from the keyboard under a real X server, the keys
// pressed through the window system (xdotool) as a person presses them:
// every choice has a letter of its own among what the window shows (the
// destinations, or the question about an existing file, in their place),
// Alt and the letter chooses it, and OK with no folder named says so.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "platform/ui/ui.h"
#include "tests/support/qt_eventually.h"
#include "tests/support/x_keys.h"
#include "tests/vexos/designer/windows/designer_print_fixture.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/open_designer.h"
#include "vexos/designer/windows/run_preparation_windows.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
namespace fs = std::filesystem;
using printing::Destination;
using printing::ExistingFileAnswer;
using printing::FileFormat;
using testsupport::PressKeys;

constexpr char kPictures[] = "vexo_designer_print_choices_keys_test";

// The letter of a caption ("&File": "F"), or "" for none.
QString letterOf(const QString& caption) {
  const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
  return mnemonic.isEmpty() ? QString() : QKeySequence(mnemonic[0].key()).toString();
}

// The letters of what `dialog` shows and can be reached, each with the
// captions that hold it (buttons, labels that lead to a control, groups).
std::map<QString, QStringList> shownLetters(QWidget& dialog) {
  std::map<QString, QStringList> letters;
  const auto add = [&letters](const QString& caption) {
    if (const QString letter = letterOf(caption); !letter.isEmpty()) letters[letter] << caption;
  };
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
    if (button->isVisible()) add(button->text());
  for (QLabel* label : dialog.findChildren<QLabel*>())
    if (label->isVisible() && label->buddy()) add(label->text());
  for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
    if (group->isVisible()) add(group->title());
  return letters;
}

// No letter is held by two captions at once.
::testing::AssertionResult EachLetterOnce(QWidget& dialog) {
  for (const auto& [letter, captions] : shownLetters(dialog))
    if (captions.size() > 1)
      return ::testing::AssertionFailure() << letter.toStdString() << " is held by " << captions.join(", ").toStdString();
  return ::testing::AssertionSuccess();
}

class PrintChoicesKeys : public DesignerPrint {
 protected:
  PrintChoicesKeys() : DesignerPrint("-print-keys") {
    fs::create_directories(office + "/reports");
    preparation->headerCommentDialog().setDriver([](THdrCommF& dialog) { dialog.BitBtn1->click(); });
  }

  void SetUp() override {
    if (!testsupport::XdotoolInstalled())
      GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it) or reaches no X server: no "
                      "key can be pressed through the window system.";
  }

  // A print of the cases report `report`; `drive` works the printing
  // choices once they are the active window.
  DesignOutcome print(const std::string& report, std::function<void(TPrntDefF&)> drive) {
    return DesignerPrint::print(report, [drive](TPrntDefF& dialog) {
      dialog.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, testsupport::kEventualLimitMs));
      drive(dialog);
    });
  }
  static bool chosen(QButtonGroup* group, int id) { return group->button(id)->isChecked(); }
  // Alt+N to the file name, `typed` typed into it, which shows `shown`.
  static void nameTheFile(TPrntDefF& dialog, const std::string& typed, const QString& shown) {
    ASSERT_TRUE(PressKeys("alt+n"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.PrintFileNameEB->hasFocus());
    ASSERT_TRUE(testsupport::TypeKeys(typed));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.PrintFileNameEB->text() == shown);
  }
};

TEST_F(PrintChoicesKeys, EachChoiceHasItsOwnLetterAndAltWithItChoosesIt) {
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    EXPECT_TRUE(EachLetterOnce(dialog));
    // Every choice, the two boxes, OK and Cancel, the folder and the name.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
      if (button->isVisible()) {
        EXPECT_FALSE(letterOf(button->text()).isEmpty()) << button->text().toStdString();
      }
    }
    EXPECT_EQ(letterOf(dialog.destinations->button(int(Destination::Screen))->text()), "S");
    EXPECT_EQ(letterOf(dialog.formats->button(int(FileFormat::Pdf))->text()), "D");
    testsupport::SaveScreenPicture(kPictures, "letters");

    ASSERT_TRUE(PressKeys("alt+f"));
    ASSERT_EVENTUALLY_WITH_EVENTS(chosen(dialog.destinations, int(Destination::File)));
    ASSERT_TRUE(PressKeys("alt+d"));
    EXPECT_EVENTUALLY_WITH_EVENTS(chosen(dialog.formats, int(FileFormat::Pdf)));
    ASSERT_TRUE(PressKeys("alt+a"));
    EXPECT_EVENTUALLY_WITH_EVENTS(chosen(dialog.formats, int(FileFormat::Data)));
    ASSERT_TRUE(PressKeys("alt+t"));
    EXPECT_EVENTUALLY_WITH_EVENTS(chosen(dialog.formats, int(FileFormat::Text)));
    ASSERT_TRUE(PressKeys("alt+e"));
    EXPECT_EVENTUALLY_WITH_EVENTS(dialog.CBEmail->isChecked());
    ASSERT_NO_FATAL_FAILURE(nameTheFile(dialog, "bykeys.txt", "BYKEYS.TXT"));
    // The folder emptied: OK says that no folder was named, and keeps the window.
    ASSERT_TRUE(PressKeys("alt+r"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.PrintFilePathDLB->hasFocus());
    ASSERT_TRUE(PressKeys("ctrl+a"));
    ASSERT_TRUE(PressKeys("BackSpace"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.PrintFilePathDLB->text().isEmpty());
    EXPECT_EVENTUALLY_WITH_EVENTS(dialog.fileNoteLabel->text() == "No folder is named.");
    ASSERT_TRUE(PressKeys("alt+o"));
    ASSERT_EVENTUALLY_WITH_EVENTS(!ui.shown().empty());
    EXPECT_EQ(ui.lastText(),
              "No folder was named for the print file.\r\rPlease type the folder the print file goes into, or choose "
              "one with Browse.");
    EXPECT_TRUE(dialog.isVisible());
    testsupport::SaveScreenPicture(kPictures, "no-folder-named");
    // The folder typed again, and OK by its letter prints.
    ASSERT_TRUE(PressKeys("alt+r"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.PrintFilePathDLB->hasFocus());
    ASSERT_TRUE(testsupport::TypeKeys(office + "/reports"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.PrintFilePathDLB->text().toStdString() == office + "/reports");
    ASSERT_TRUE(PressKeys("alt+o"));
    EXPECT_EVENTUALLY_WITH_EVENTS(!dialog.isVisible()) << ui.lastText();
  });
  ASSERT_EQ(outcome, DesignOutcome::RunPrepared) << ui.lastText();
  EXPECT_FALSE(fs::exists(office + "/reports/BYKEYS.TXT"));  // made by the run, when its report is whole
  EXPECT_TRUE(preparation->state().choices.EmailRequested);
}

// The question about an existing file takes the destinations' place, and
// its answers their own letters: Alt+G appends.
TEST_F(PrintChoicesKeys, TheExistingFileQuestionAnswersToItsLetters) {
  std::ofstream(office + "/reports/OLD.TXT") << "kept";
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    ASSERT_TRUE(PressKeys("alt+f"));
    ASSERT_EVENTUALLY_WITH_EVENTS(chosen(dialog.destinations, int(Destination::File)));
    ASSERT_TRUE(PressKeys("alt+t"));
    ASSERT_EVENTUALLY_WITH_EVENTS(chosen(dialog.formats, int(FileFormat::Text)));
    ASSERT_NO_FATAL_FAILURE(nameTheFile(dialog, "old.txt", "OLD.TXT"));
    ASSERT_TRUE(PressKeys("alt+o"));
    ASSERT_EVENTUALLY_WITH_EVENTS(dialog.DelAppPrintFileExitRG->isVisible());
    EXPECT_TRUE(EachLetterOnce(dialog));
    for (QAbstractButton* answer : dialog.existsAnswers->buttons())
      EXPECT_FALSE(letterOf(answer->text()).isEmpty()) << answer->text().toStdString();
    testsupport::SaveScreenPicture(kPictures, "file-exists");
    ASSERT_TRUE(PressKeys("alt+g"));
    ASSERT_EVENTUALLY_WITH_EVENTS(chosen(dialog.existsAnswers, int(ExistingFileAnswer::Append)));
    ASSERT_TRUE(PressKeys("alt+o"));
    EXPECT_EVENTUALLY_WITH_EVENTS(!dialog.isVisible()) << ui.lastText();
  });
  ASSERT_EQ(outcome, DesignOutcome::RunPrepared) << ui.lastText();
  EXPECT_EQ(testing_support::TempFolder::read(office + "/reports/OLD.TXT"), "kept");
}

}  // namespace
}  // namespace vexo::designer::windows
