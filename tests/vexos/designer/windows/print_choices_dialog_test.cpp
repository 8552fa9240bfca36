// A Print from the designer as the windows prepare it: the header comment
// dialog and the printing choices dialog driven as a user would, the run
// prepared (or not), and pictures of the printing choices.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/ui/ui.h"
#include "tests/vexos/designer/windows/designer_print_fixture.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "tests/vexos/printing/printing_test_support.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/open_designer.h"
#include "vexos/designer/windows/run_preparation_windows.h"
#include "vexos/printing/output_names.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
namespace fs = std::filesystem;
using printing::Destination;
using printing::FileFormat;

constexpr char kTest[] = "vexo_designer_print_choices_dialog_test";

class PrintChoicesDialog : public DesignerPrint {
 protected:
  PrintChoicesDialog() : DesignerPrint("-print") {
    preparation->headerCommentDialog().setDriver([](THdrCommF& dialog) {
      QTest::keyClicks(dialog.Edit1, "Year end");
      dialog.BitBtn1->click();
    });
  }

  static void click(QButtonGroup* group, int id) { group->button(id)->click(); }
  std::size_t commFiles() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(office))
      if (entry.path().extension() == ".txt") ++n;
    return n;
  }
};

TEST_F(PrintChoicesDialog, AFileChosenInTheWindowPreparesTheRun) {
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    // The workstation's defaults: the printer, landscape.
    EXPECT_TRUE(dialog.destinations->button(int(Destination::Printer))->isChecked());
    EXPECT_TRUE(dialog.orientations->button(1)->isChecked());
    EXPECT_EQ(dialog.AvailPrintersCB->currentText().toStdString(), "Front Desk Laser");
    EXPECT_FALSE(dialog.DataOrTextRG->isEnabled());
    SaveShot(dialog, kTest, "printer");
    click(dialog.destinations, int(Destination::File));
    click(dialog.formats, int(FileFormat::Text));
    EXPECT_FALSE(dialog.CBLabels->isEnabled());  // the client list has fields on two lines
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, "clients=.txt");
    EXPECT_EQ(dialog.PrintFileNameEB->text().toStdString(), "CLIENTS.TXT");
    EXPECT_EQ(ui.lastText(), "Do not use characters  / \\ : ? \" < > | , = [ ] in the print file name");
    EXPECT_EQ(dialog.PrintFileL->text().toStdString(), office + "/reports/CLIENTS.TXT");
    dialog.CBEmail->click();
    SaveShot(dialog, kTest, "text_file");
    dialog.OKBB->click();
    EXPECT_FALSE(dialog.isVisible());
  });
  ASSERT_EQ(outcome, DesignOutcome::RunPrepared) << ui.lastText();
  EXPECT_TRUE(flags.DesignPrintMode);
  const auto& run = preparation->prepared();
  ASSERT_TRUE(run);
  // Nothing stands at the new name until the run's report is whole.
  EXPECT_FALSE(fs::exists(office + "/reports/CLIENTS.TXT"));
  EXPECT_TRUE(preparation->state().choices.EmailRequested);
  std::string line = run->runLine;
  std::replace(line.begin(), line.end(), '\x84', ' ');
  EXPECT_EQ(line.substr(92, 42), "reports/CLIENTS.TXT" + std::string(23, ' '));
  const std::string comm = testing_support::TempFolder::read(office + "/" + run->commFileName);
  EXPECT_EQ(comm.rfind("Client List   \r\nYear end!@#", 0), 0u) << comm;
}

// One name from the window to the disk: a letter outside ASCII is refused as
// it is typed or pasted, and a folder keeps the letters of its name.
TEST_F(PrintChoicesDialog, TheNameOnDiskIsTheNameInTheWindow) {
  const std::string folder = office + "/reports/B\xC3\xBCro";  // "Büro" in UTF-8
  fs::create_directories(folder);
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    click(dialog.destinations, int(Destination::File));
    click(dialog.formats, int(FileFormat::Text));
    dialog.PrintFilePathDLB->setFocus();
    dialog.PrintFilePathDLB->selectAll();
    dialog.PrintFilePathDLB->insert(QString::fromStdString(folder));  // as pasted
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, "b");
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Udiaeresis, Qt::NoModifier, QString::fromUtf8("\u00FC"));
    QApplication::sendEvent(dialog.PrintFileNameEB, &umlaut);
    EXPECT_EQ(ui.lastText().rfind("Use only the letters A to Z (without accents)", 0), 0u) << ui.lastText();
    QTest::keyClicks(dialog.PrintFileNameEB, "ndel.txt");
    dialog.PrintFileNameEB->insert(QString::fromUtf8("\u00DC"));  // as pasted
    EXPECT_EQ(dialog.PrintFileNameEB->text().toStdString(), "BNDEL.TXT");
    EXPECT_EQ(dialog.PrintFileL->text().toStdString(), folder + "/BNDEL.TXT");
    dialog.OKBB->click();
    EXPECT_FALSE(dialog.isVisible()) << ui.lastText();
  });
  ASSERT_EQ(outcome, DesignOutcome::RunPrepared) << ui.lastText();
  EXPECT_FALSE(fs::exists(folder + "/BNDEL.TXT"));
  std::string line = preparation->prepared()->runLine;
  std::replace(line.begin(), line.end(), '\x84', ' ');
  EXPECT_EQ(line.substr(92, 42), "reports/B\xC3\xBCro/BNDEL.TXT" + std::string(19, ' '));
}

TEST_F(PrintChoicesDialog, AnExistingFileAsksWhatToDoAndCancelPreparesNothing) {
  fs::create_directories(office + "/reports");
  std::ofstream(office + "/reports/OLD.TXT") << "kept";
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    click(dialog.destinations, int(Destination::File));
    click(dialog.formats, int(FileFormat::Text));
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, "old.txt");
    dialog.OKBB->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.DelAppPrintFileExitRG->isVisible());
    EXPECT_FALSE(dialog.PrinterFileScreenRG->isVisible());
    SaveShot(dialog, kTest, "file_exists");
    dialog.CancelBB->click();
  });
  EXPECT_EQ(outcome, DesignOutcome::RunCancelled);
  EXPECT_TRUE(flags.PrintCancelled);
  EXPECT_FALSE(flags.DesignPrintMode);
  EXPECT_EQ(commFiles(), 0u);
  EXPECT_EQ(testing_support::TempFolder::read(office + "/reports/OLD.TXT"), "kept");
}

TEST_F(PrintChoicesDialog, WithoutPrintersTheWindowSaysSoAndOffersTheRest) {
  printers = printing::testing::FixedPrinters();
  preparation = std::make_unique<WindowRunPreparation>(nullptr, session, config, printers);
  preparation->headerCommentDialog().setDriver([](THdrCommF& dialog) { dialog.BitBtn1->click(); });
  const auto outcome = print("Cases by Atty", [&](TPrntDefF& dialog) {
    // Nothing was said before the printer is chosen; choosing it says why
    // it cannot be, and the printer stays unchosen.
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_TRUE(dialog.noPrinterLabel->isVisible());
    click(dialog.destinations, int(Destination::Printer));
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].text.rfind("You have no windows printers!", 0), 0u);
    EXPECT_FALSE(dialog.destinations->button(int(Destination::Printer))->isChecked());
    click(dialog.destinations, int(Destination::Screen));
    SaveShot(dialog, kTest, "no_printer");
    dialog.OKBB->click();
  });
  ASSERT_EQ(outcome, DesignOutcome::RunPrepared) << ui.lastText();
  EXPECT_TRUE(preparation->state().choices.ScreenOutput);
  EXPECT_TRUE(fs::exists(office + "/VC" + preparation->state().choices.TimeName + "01"));
}

// The window says under the file group what keeps a print file from its
// folder or name as they are typed, and OK refuses them with the reason.
TEST_F(PrintChoicesDialog, AFolderOrNameThatCannotTakeTheFileIsSaidUnderIt) {
  const std::string missing = office + "/reports/2025";
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    click(dialog.destinations, int(Destination::File));
    click(dialog.formats, int(FileFormat::Pdf));
    EXPECT_FALSE(dialog.fileNoteLabel->isVisible());
    dialog.PrintFilePathDLB->setFocus();
    dialog.PrintFilePathDLB->selectAll();
    QTest::keyClicks(dialog.PrintFilePathDLB, QString::fromStdString(missing));
    EXPECT_TRUE(dialog.fileNoteLabel->isVisible());
    EXPECT_EQ(dialog.fileNoteLabel->text().toStdString(), "This folder does not exist.");
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, "clients");
    SaveShot(dialog, kTest, "folder_missing");
    dialog.OKBB->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.lastText(), "The print file cannot be made in the folder " + missing +
                                 ":\rThis folder does not exist.\r\rPlease choose an existing folder, or create this "
                                 "one first.");
    fs::create_directories(missing);
    dialog.PrintFilePathDLB->setFocus();
    QTest::keyClick(dialog.PrintFilePathDLB, Qt::Key_Backspace);
    QTest::keyClick(dialog.PrintFilePathDLB, Qt::Key_5);
    EXPECT_FALSE(dialog.fileNoteLabel->isVisible());
    // The name edit takes 13 characters, and says the rule as they run over it.
    dialog.PrintFileNameEB->setFocus();
    dialog.PrintFileNameEB->selectAll();
    QTest::keyClicks(dialog.PrintFileNameEB, "clientsbyattorney");
    EXPECT_EQ(dialog.PrintFileNameEB->text().toStdString(), "CLIENTSBYATTO");
    EXPECT_TRUE(dialog.fileNoteLabel->isVisible());
    EXPECT_EQ(dialog.fileNoteLabel->text().toStdString(),
              std::string("File name is too long! ") + printing::kPrintFileNameRule);
    SaveShot(dialog, kTest, "name_rule");
    dialog.CancelBB->click();
  });
  EXPECT_EQ(outcome, DesignOutcome::RunCancelled);
  EXPECT_EQ(commFiles(), 0u);
}

// A name the edit calls too long is refused by OK however it is pressed
// (Enter, again, a click with the focus in the edit); the corrected name is
// printed to.
TEST_F(PrintChoicesDialog, ANameTheEditRefusesIsNeverPrintedTo) {
  const auto outcome = print("Client List", [&](TPrntDefF& dialog) {
    click(dialog.destinations, int(Destination::File));
    click(dialog.formats, int(FileFormat::Text));
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, "overview2024.txt");
    EXPECT_EQ(dialog.PrintFileNameEB->text().toStdString(), "OVERVIEW2024.");
    const std::string tooLong = std::string("File name is too long!\r\r") + printing::kPrintFileNameRule;
    for (int press = 0; press < 2; ++press) {
      ui.clear();
      QTest::keyClick(dialog.PrintFileNameEB, Qt::Key_Return);
      EXPECT_TRUE(dialog.isVisible());
      ASSERT_EQ(ui.shown().size(), 1u) << ui.lastText();  // said once, not by leaving and again by OK
      EXPECT_EQ(ui.lastText(), tooLong);
    }
    ui.clear();
    dialog.OKBB->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui.lastText(), tooLong);
    SaveShot(dialog, kTest, "name_too_long_refused");
    dialog.PrintFileNameEB->selectAll();
    QTest::keyClicks(dialog.PrintFileNameEB, "overview.txt");
    QTest::keyClick(dialog.PrintFileNameEB, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible()) << ui.lastText();
  });
  ASSERT_EQ(outcome, DesignOutcome::RunPrepared) << ui.lastText();
  EXPECT_FALSE(fs::exists(office + "/reports/OVERVIEW2024."));
  ASSERT_TRUE(preparation->prepared());
  EXPECT_NE(preparation->prepared()->runLine.find("reports/OVERVIEW.TXT"), std::string::npos);
}

// The window opens at one place and size each time, centred on the window it
// serves, whatever it showed the last time; the arrow keys choose as they
// move among a group's choices; OK and Cancel show when they hold the focus.
TEST_F(PrintChoicesDialog, OpensAlikeOverItsOwnerAndShowsTheKeyboardsWork) {
  QWidget manager;
  manager.setGeometry(60, 40, 700, 520);  // the dialog fits on the test's 800 x 600 screen over it
  manager.show();
  preparation = std::make_unique<WindowRunPreparation>(&manager, session, config, printers);
  preparation->headerCommentDialog().setDriver([](THdrCommF& dialog) { dialog.BitBtn1->click(); });
  std::vector<QRect> places;
  print("Client List", [&](TPrntDefF& dialog) {
    places.push_back(dialog.frameGeometry());
    QAbstractButton* printer = dialog.destinations->button(int(Destination::Printer));
    ASSERT_TRUE(printer->isChecked());
    printer->setFocus();
    QTest::keyClick(printer, Qt::Key_Down);
    QAbstractButton* file = dialog.destinations->button(int(Destination::File));
    EXPECT_TRUE(file->isChecked());
    EXPECT_EQ(dialog.model()->view().destination, Destination::File);
    EXPECT_EQ(dialog.focusWidget(), file);
    QTest::keyClick(file, Qt::Key_Down);
    EXPECT_EQ(dialog.model()->view().destination, Destination::Screen);
    QTest::keyClick(dialog.destinations->button(int(Destination::Screen)), Qt::Key_Up);
    EXPECT_EQ(dialog.model()->view().destination, Destination::File);
    QAbstractButton* text = dialog.formats->button(int(FileFormat::Text));
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Right);
    EXPECT_EQ(dialog.model()->view().format, FileFormat::Data);
    // A long name's note makes the window no larger than it opens.
    dialog.PrintFileNameEB->setFocus();
    QTest::keyClicks(dialog.PrintFileNameEB, "clientsbyattorney");
    dialog.CancelBB->click();
  });
  print("Client List", [&](TPrntDefF& dialog) {
    places.push_back(dialog.frameGeometry());
    for (QPushButton* button : {dialog.OKBB, dialog.CancelBB}) {
      dialog.AvailPrintersCB->setFocus();
      QApplication::processEvents();
      const QImage plain = button->grab().toImage();
      button->setFocus();
      QApplication::processEvents();
      EXPECT_NE(button->grab().toImage(), plain) << button->text().toStdString();
    }
    SaveShot(dialog, kTest, "cancel_focused");
    dialog.CancelBB->click();
  });
  const QPoint managerCentre = manager.frameGeometry().center();
  preparation.reset();  // its windows belong to the manager, which goes first
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], places[1]);
  const QPoint offset = places[0].center() - managerCentre;
  EXPECT_LE(offset.manhattanLength(), 3) << offset.x() << "," << offset.y();  // halves of odd sizes
}

// The dialogs live as long as the program, owned by the family menu; a
// print opens them over the window it came from (the manager, modal in
// front of the family menu), wherever that stands.
TEST_F(PrintChoicesDialog, OpenOverTheWindowThePrintCameFrom) {
  QWidget familyMenu;
  familyMenu.setGeometry(0, 0, 500, 150);
  familyMenu.show();
  QDialog manager(&familyMenu);
  manager.setGeometry(100, 150, 600, 400);
  manager.setWindowModality(Qt::ApplicationModal);
  manager.show();
  preparation = std::make_unique<WindowRunPreparation>(&familyMenu, session, config, printers);
  QRect header, choices;
  preparation->headerCommentDialog().setDriver([&](THdrCommF& dialog) {
    header = dialog.frameGeometry();
    dialog.BitBtn1->click();
  });
  print("Client List", [&](TPrntDefF& dialog) {
    choices = dialog.frameGeometry();
    dialog.CancelBB->click();
  });
  const QPoint centre = manager.frameGeometry().center();
  preparation.reset();  // its windows belong to the family menu, which goes first
  for (const QRect& place : {header, choices}) {
    ASSERT_TRUE(place.isValid());
    const QPoint offset = place.center() - centre;
    EXPECT_LE(offset.manhattanLength(), 3) << offset.x() << "," << offset.y();  // halves of odd sizes
  }
}

}  // namespace
}  // namespace vexo::designer::windows
