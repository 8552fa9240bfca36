// The letters (mnemonics) of the report manager's windows and menus and of
// the designer: in each window or menu no two items a person can reach
// share a letter, and every item a person looks for by its letter has one.
// Two pairs keep the one letter both of their items carry, where a repeated
// key only moves between the two and starts nothing ("&Go to ..." and
// "Le&gacy Print", "VEXO for Case &Manager" and "&Main Menu").
#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "manager_window_fixture.h"
#include "vexos/manager/mnemonics.h"
#include "vexos/manager/windows/choice_dialogs.h"

namespace vexo::manager::windows::testing {
namespace {

using store::ReportFamily;

// An item with its caption as shown ("&" included).
struct Item {
  std::string caption;
  char letter;
};

std::string plain(const std::string& caption) {
  std::string text;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

Item item(const QString& caption) {
  const std::string text = caption.toStdString();
  return {text, MnemonicLetter(text)};
}

// What a window shows that answers Alt and a letter: its menu bar's items,
// its buttons (a button whose letter the window gave to another item, with
// no key of its own, left out) and its tabs.
std::vector<Item> windowItems(QWidget& window) {
  std::vector<Item> items;
  for (QMenuBar* bar : window.findChildren<QMenuBar*>())
    for (QAction* action : bar->actions())
      if (action->isVisible() && !action->isSeparator()) items.push_back(item(action->text()));
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
    if (MnemonicLetter(button->text().toStdString()) && button->shortcut().isEmpty()) continue;
    items.push_back(item(button->text()));
  }
  for (QTabBar* tabs : window.findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isVisibleTo(&window) && tabs->isTabVisible(i)) items.push_back(item(tabs->tabText(i)));
  return items;
}

std::vector<Item> menuItems(QMenu* menu) {
  std::vector<Item> items;
  if (!menu) return items;
  for (QAction* action : menu->actions())
    if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty()) items.push_back(item(action->text()));
  return items;
}

// The pairs that keep the letter both are given.
const std::set<std::set<std::string>> kStepping = {{"&Go to ...", "Le&gacy Print"},
                                                   {"VEXO for Case &Manager", "&Main Menu"}};

// No two items share a letter, and each caption of `named` (as shown,
// without its "&"; a caption that begins so counts) has one.
::testing::AssertionResult LettersHold(const std::vector<Item>& items, const std::vector<std::string>& named) {
  std::map<char, std::vector<std::string>> holders;
  for (const Item& each : items)
    if (each.letter) holders[each.letter].push_back(each.caption);
  std::string faults;
  for (const auto& [letter, captions] : holders)
    if (captions.size() > 1 &&
        !(captions.size() == 2 && kStepping.count(std::set<std::string>(captions.begin(), captions.end())))) {
      faults += std::string("\n  ") + letter + " is shared by";
      for (const std::string& caption : captions) faults += " \"" + caption + "\"";
    }
  for (const std::string& name : named) {
    bool found = false;
    for (const Item& each : items) {
      if (plain(each.caption).rfind(name, 0) != 0) continue;
      found = true;
      if (!each.letter) faults += "\n  \"" + each.caption + "\" has no letter";
    }
    if (!found) faults += "\n  no item \"" + name + "\"";
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults;
}

class ManagerLettersTest : public SecondWorkstationTest {
 protected:
  QMenu* menuNamed(ReportManagerWindow& window, const std::string& caption) {
    for (QMenu* menu : window.findChildren<QMenu*>())
      if (menu->menuAction()->text().toStdString() == caption) return menu;
    ADD_FAILURE() << "no menu " << caption;
    return nullptr;
  }
};

TEST_F(ManagerLettersTest, EachWindowAndMenuOfTheManagerHasLettersOfItsOwn) {
  struct Case {
    const char* name;
    std::function<std::vector<Item>()> items;
    std::vector<std::string> named;
  };
  ReportManagerWindow* window = &open(ReportFamily::Cases);
  const std::vector<std::string> buttons = {"Modify", "Add", "Copy", "Print", "Mail Labels", "Delete", "Exit"};
  const Case cases[] = {
      {"the manager window", [&] { return windowItems(*window); }, buttons},
      {"the manager window with the import strip open",
       [&] {
         window->transferMenu()->findChild<QPushButton*>("ImportMenuItem0")->click();
         EXPECT_TRUE(window->strip()->isVisible());
         return windowItems(*window);
       },
       {"Modify", "Exit", "Import", "Export", "View", "Print"}},
      {"Options", [&] { return menuItems(menuNamed(*window, "&Options")); },
       {"Add Report", "Change name of", "Set Font", "Refresh PDF registry settings", "Tamrix Interrupt",
        "Process appended report", "Exit"}},
      {"Set Font", [&] { return menuItems(menuNamed(*window, "Set &Font")); }, {"Courier", "Ubuntu", "Consolata"}},
      {"Import and Export", [&] { return menuItems(window->transferMenu()); },
       {"Clear", "Import", "View", "Print", "Export"}},
      {"Go to ...", [&] { return menuItems(menuNamed(*window, "&Go to ...")); }, {"VEXO for Cases", "Main Menu"}},
      {"the list's popup",
       [&] {
         window->updatePopup();
         return menuItems(window->popupMenu());
       },
       {"Modify", "Print"}},
      {"the timed-run dialog",
       [&] {
         TimedRunChoice choice{"Fee Journal", {21, 30, 0}, false};
         TimedRunDialog dialog(choice);
         return windowItems(dialog);
       },
       {"OK", "Cancel"}},
      {"the Import & Export name dialog",
       [&] {
         DuplicateNameChoice choice({"VEXO Import & Export", "'Fee Journal' already exists.", "New Name for 'Fee Journal' :"});
         DuplicateNameDialog dialog(choice);
         return windowItems(dialog);
       },
       {"OK", "Cancel"}},
      {"the manager window in stacker mode",
       [&] {
         manager::testing::DemoOfficeCopy::UseStackerCall(m_session,
                                                          "1A" + m_office.file("NIGHT.X99") + "01Mail\xA0Labels");
         window = &open(ReportFamily::Cases, {true, 'A', false, {}});
         EXPECT_TRUE(window->button(Command::AddToStack)->isVisible());
         return windowItems(*window);
       },
       {"Add to Stack", "Add", "Modify", "Exit"}},
  };
  for (const Case& c : cases) EXPECT_TRUE(LettersHold(c.items(), c.named)) << c.name;
}

// The designer's "Restore defaults" has a letter no other item there has;
// on the pages whose own buttons hold that letter ("D&one with Ranges",
// the calculated-field editor's "&OK") the page keeps it.
TEST_F(ManagerLettersTest, TheDesignersRestoreDefaultsHasALetterOfItsOwn) {
  const ReportFamily families[] = {ReportFamily::Cases, ReportFamily::Transactions, ReportFamily::RevenueAllocation,
                                   ReportFamily::DocketCalendar};
  for (ReportFamily family : families) {
    const std::string name = store::FamilyCaption(family);
    bool checked = false;
    m_drive = [&](designer::windows::TEditVEXOF& designer) {
      checked = true;
      const QString restore = designer.BitBtnRestoreAll->text();
      const char letter = MnemonicLetter(restore.toStdString());
      EXPECT_NE(letter, 0) << name << ": " << restore.toStdString();
      std::vector<std::string> holders;
      for (const Item& each : windowItems(designer))
        if (each.letter == letter) holders.push_back(each.caption);
      EXPECT_EQ(holders, std::vector<std::string>{restore.toStdString()}) << name;
      EXPECT_FALSE(designer.BitBtnRestoreAll->shortcut().isEmpty()) << name;
      designer.Ranges1Click();
      ASSERT_TRUE(designer.KeepBitBtn->isVisible()) << name;
      EXPECT_TRUE(designer.BitBtnRestoreAll->shortcut().isEmpty()) << name;
      EXPECT_EQ(letter, MnemonicLetter(designer.KeepBitBtn->text().toStdString())) << name;
      designer.PageControl1->setCurrentIndex(0);
      EXPECT_FALSE(designer.BitBtnRestoreAll->shortcut().isEmpty()) << name;
    };
    open(family);
    m_manager->Modify();
    EXPECT_TRUE(checked) << name << ": " << m_ui.lastText();
  }
}

}  // namespace
}  // namespace vexo::manager::windows::testing
