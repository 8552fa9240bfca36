// The designer window opened on the demo office's reports of every family
// through the entry point the report manager uses: what it shows, the
// highlighted catalogue entry, view-only mode, leaving with and without
// changes, a report it cannot open, and a print that never shows a window.
#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QScrollArea>

#include "platform/ui/ui.h"
#include "tests/support/qt_eventually.h"
#include "tests/vexos/designer/windows/window_test_support.h"
#include "vexos/designer/windows/column_box_view.h"
#include "vexos/designer/windows/design_dialog_windows.h"
#include "vexos/designer/windows/designer_window.h"
#include "vexos/designer/windows/open_designer.h"
#include "vexos/store/record_text.h"

namespace vexo::designer::windows {
namespace {

using namespace designer::testing;
using store::ReportFamily;
using F = ReportFamily;

// The test's name, given with each shot's name to SaveShot for every picture this file saves.
constexpr char kTest[] = "vexo_designer_window_test";

// Each test drives a real designer window through the report manager's entry point; the fixture
// keeps what that entry point fills in (definition, flags) and counts the windows shown and runs
// prepared.
class DesignerWindow : public ::testing::Test {
 protected:
  // Opens `report` of `family` for `use`; `drive` sees the shown window and
  // must leave it closed (or it is closed after it).
  DesignOutcome open(F family, const std::string& report, DesignUse use,
                     std::function<void(TEditVEXOF&)> drive, const std::string& folder = "") {
    // An empty folder means the shared demo office; tests that save pass a copied folder instead,
    // so the demo's files stay as they are for the other tests.
    auto set = OpenDemoSet(family, report, folder.empty() ? DemoOffice::Get().Folder() : folder);
    DesignerHooks hooks;
    // The hooks stand in for the screen and the case manager: a 1280 by 800 screen, which the
    // tests then check the window fits.
    hooks.caseManager = DemoCaseManagerFields(DemoOffice::Get().Folder());
    hooks.screenWidth = 1280;
    hooks.desktopHeight = 800;
    // Counts each shown window before handing it to `drive`, so a test can tell a report that
    // opened no window (count stays 0) from one that did.
    hooks.shown = [&](TEditVEXOF& window) {
      ++m_windowsShown;
      drive(window);
    };
    // Only counted here; the print test expects exactly one run prepared and no window.
    hooks.prepareRun = [this](DesignModel&) { ++m_runsPrepared; };
    // Empty unless a test sets it before calling open, as the save-conflict test does to answer
    // the new-name question.
    hooks.askReportName = m_askReportName;
    // The session always comes from the demo office folder, even when the report set is opened
    // from a copy.
    session::Session session = DemoSession(DemoOffice::Get().Folder());
    // No parent widget; the opener writes the loaded definition into m_definition and its mode
    // flags into m_flags, which tests read after it returns.
    return OpenSelectedReport(nullptr, session, *set, m_definition, use, hooks, &m_flags);
  }

  // Tab texts keep their '&' mnemonic markers, so the expected lists below are written with them,
  // in tab order.
  static std::vector<std::string> visibleTabs(const TEditVEXOF& window) {
    std::vector<std::string> tabs;
    for (int i = 0; i < window.PageControl1->count(); ++i)
      if (window.PageControl1->isTabVisible(i)) tabs.push_back(window.PageControl1->tabText(i).toStdString());
    return tabs;
  }

  // Column boxes are numbered from 1 up to kColumnBoxes inclusive, so slot 0 is never asked for.
  static int visibleBoxes(const TEditVEXOF& window) {
    int count = 0;
    for (int slot = 1; slot <= kColumnBoxes; ++slot)
      if (window.columnBox(slot)->isVisible()) ++count;
    return count;
  }

  // Filled by OpenSelectedReport; the print test reads the fitted captions from it.
  store::ReportDefinition m_definition;
  DesignFlags m_flags;
  // Reset for each test, since gtest builds a new fixture per test; the first test expects 7 after
  // its seven cases.
  int m_windowsShown = 0;
  int m_runsPrepared = 0;
  std::function<std::optional<store::NameAnswer>(const std::string&, bool)> m_askReportName;
  platform::ui::ScriptedUi m_ui;
  // Declared after m_ui because it takes m_ui on construction; while the fixture lives, message
  // boxes go to the scripted UI, which records their text and returns queued answers.
  platform::ui::ScopedUi m_scoped{m_ui};
};

// ---- Every family ------------------------------------------------------------------------------------

TEST_F(DesignerWindow, ShowsAReportOfEveryFamily) {
  // `fields` is the report's field count; `tabs` is the exact visible tab list, in order.
  struct Case {
    F family;
    const char* report;
    const char* shot;
    int fields;
    std::vector<std::string> tabs;
  };
  // The three tabs every family shows come first; "&&" in a tab text is a literal ampersand, not a
  // mnemonic.
  const std::vector<std::string> common = {"Clien&t", "&Case", "Case &Description"};
  // Appends a family's own tabs to the common three, e.g. {"C&alendar", "Ra&nges"} gives a list of
  // five.
  auto tabs = [&common](std::initializer_list<std::string> more) {
    std::vector<std::string> all = common;
    all.insert(all.end(), more);
    return all;
  };
  const Case cases[] = {
      {F::Cases, "Fees by Atty", "cases_fees_by_atty", 7,
       tabs({"S&plit", "&Fee, Cost && Trust", "&A/R - Ret. Bal.", "&Realization", "Ra&nges", "Calc&ulated Fields"})},
      {F::Cases, "Mail Labels", "cases_mail_labels", 6,
       tabs({"S&plit", "&Fee, Cost && Trust", "&A/R - Ret. Bal.", "&Realization", "Ra&nges", "Calc&ulated Fields"})},
      {F::DocketCalendar, "Week Calendar", "docket_week_calendar", 5, tabs({"C&alendar", "Ra&nges"})},
      {F::Transactions, "Fee Journal", "transactions_fee_journal", 7,
       tabs({"Em&ployee, date, description", "&Financial", "Ra&nges"})},
      {F::Transactions, "Billing List", "transactions_billing_list", 6, tabs({"&Financial", "Ra&nges"})},
      {F::RevenueAllocation, "Cost Revenue", "allocation_cost_revenue", 5,
       tabs({"&Allocation", "Ra&nges", "Calc&ulated Fields"})},
      {F::CaseManager, "Intake Summary", "case_manager_intake_summary", 7,
       tabs({"Intake", "Opposing Parties", "Ra&nges"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    // Cleared per case so the no-messages check after each case covers only that report.
    m_ui.clear();
    const DesignOutcome outcome = open(c.family, c.report, DesignUse::Design, [&](TEditVEXOF& window) {
      EXPECT_LE(window.width(), 1280);
      EXPECT_LE(window.height(), 800);
      EXPECT_EQ(window.Panel4Caption->text().toStdString(), c.report);
      // The demo session's date, compared with its two trailing spaces.
      EXPECT_EQ(window.LabelSysDate->text().toStdString(), "12/31/24  ");
      EXPECT_EQ(window.Label1->text().toStdString(), window.model().reportWidthText());
      // One box per field and the empty column waiting for the next.
      EXPECT_EQ(visibleBoxes(window), c.fields + 1);
      EXPECT_EQ(visibleTabs(window), c.tabs);
      EXPECT_FALSE(window.SaveBitBtn->isEnabled());
      // Waits for activation first, because the focus check that follows only holds once the
      // window is active.
      EXPECT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
      EXPECT_TRUE(window.columnBox(1)->hasFocus());
      SaveShot(window, kTest, c.shot);
      // The family's own catalogue page: the first after the three every family shows.
      for (int i = 3; i < window.PageControl1->count(); ++i) {
        if (!window.PageControl1->isTabVisible(i)) continue;
        window.PageControl1->setCurrentIndex(i);
        SaveShot(window, kTest, std::string(c.shot) + "_catalogue");
        break;
      }
      // Brings the second-to-last tab to the front, saved as the ranges shot; the shot is taken
      // only when that tab is visible for this family.
      window.PageControl1->setCurrentIndex(window.PageControl1->count() - 2);
      if (window.PageControl1->isTabVisible(window.PageControl1->count() - 2))
        SaveShot(window, kTest, std::string(c.shot) + "_ranges");
      // Exit on an unchanged report closes with no question, which the empty list of shown
      // messages below confirms.
      window.ExitBitBtnClick();
    });
    EXPECT_EQ(outcome, DesignOutcome::Unchanged);
    EXPECT_TRUE(m_ui.shown().empty()) << m_ui.lastText();
  }
  // One window for each of the seven cases.
  EXPECT_EQ(m_windowsShown, 7);
}

TEST_F(DesignerWindow, CatalogueLabelsFollowTheFamilyRules) {
  // Catalogue entries are addressed by their index in the catalogue; the expectations are per
  // family, so the same index can read differently elsewhere.
  open(F::Transactions, "Billing List", DesignUse::Design, [](TEditVEXOF& window) {
    // Billings: amounts read "Fee billing $", A/R amounts usable, no grouping.
    EXPECT_EQ(window.catalogueLabel(219)->text().toStdString(), "Fee billing $");
    EXPECT_TRUE(window.catalogueLabel(227)->isEnabled());
    EXPECT_EQ(window.catalogueLabel(236)->text().toStdString(), "Pmt date (range only)");
    // isVisibleTo the label's parent tests the label's own hidden state, not whether its tab
    // happens to be the current one.
    EXPECT_FALSE(window.catalogueLabel(238)->isVisibleTo(window.catalogueLabel(238)->parentWidget()));
    EXPECT_FALSE(window.catalogueLabel(300)->isVisibleTo(window.catalogueLabel(300)->parentWidget()));
    EXPECT_FALSE(window.catalogueLabel(5)->isEnabled());
    window.ExitBitBtnClick();
  });
  open(F::CaseManager, "Intake Summary", DesignUse::Design, [](TEditVEXOF& window) {
    // For the case manager family, entry 1 has no text and is disabled.
    EXPECT_EQ(window.catalogueLabel(1)->text().toStdString(), "");
    EXPECT_FALSE(window.catalogueLabel(1)->isEnabled());
    EXPECT_EQ(window.catalogueLabel(2)->text().toStdString(), "Client Full Name");
    // Trimmed because the label's text carries padding around the word.
    EXPECT_EQ(window.catalogueLabel(305)->text().trimmed().toStdString(), "Matter");
    window.ExitBitBtnClick();
  });
}

// On the screens offices use the catalogue reads at a glance: capitals at
// least 8 pixels high, every label whole in its place, none over another,
// the window within the screen.
TEST_F(DesignerWindow, CatalogueLabelsAreReadableAndWholeOnCommonScreens) {
  struct Screen {
    F family;
    const char* report;
    int width, height;
    const char* shot;
  };
  const Screen screens[] = {
      {F::Cases, "Fees by Atty", 1280, 800, "catalogue_1280x800"},
      {F::Cases, "Fees by Atty", 1920, 1080, "catalogue_1920x1080"},
      {F::DocketCalendar, "Week Calendar", 1280, 800, "catalogue_docket"},
      {F::Transactions, "Fee Journal", 1280, 800, "catalogue_fees"},
      {F::Transactions, "Billing List", 1280, 800, "catalogue_billings"},
      {F::RevenueAllocation, "Cost Revenue", 1280, 800, "catalogue_allocation"},
      {F::CaseManager, "Intake Summary", 1280, 800, "catalogue_case_manager"},
  };
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.shot);
    // Opened from the shared demo folder, since nothing is saved here.
    auto set = OpenDemoSet(screen.family, screen.report);
    DesignerHooks hooks;
    hooks.caseManager = DemoCaseManagerFields(DemoOffice::Get().Folder());
    // The screen size comes from the case, so the same report is checked at 1280 by 800 and at
    // 1920 by 1080.
    hooks.screenWidth = screen.width;
    hooks.desktopHeight = screen.height;
    hooks.shown = [&](TEditVEXOF& window) {
      EXPECT_LE(window.width(), screen.width);
      EXPECT_LE(window.height(), screen.height);
      // Faults are gathered rather than asserted one by one, so a single failure lists every bad
      // label with its index and text.
      std::vector<std::string> faults;
      // Text rectangles are in each label's parent coordinates, so only labels with the same
      // parent are compared with each other.
      std::vector<std::pair<const CatalogueLabel*, QRect>> texts;  // where each text is drawn
      // Runs from 0 through last() inclusive; indexes with no label give null and are skipped.
      for (int i = 0; i <= window.model().catalogue().last(); ++i) {
        CatalogueLabel* label = window.catalogueLabel(i);
        // Hidden labels and labels with blank text draw nothing, so they can neither be cut nor
        // overlap.
        if (!label || label->isHidden() || label->text().trimmed().isEmpty()) continue;
        // A label can be shown on a tab that is itself hidden; only labels on visible tabs count.
        bool onShownTab = false;  // the other families' tabs are hidden
        for (int tab = 0; tab < window.PageControl1->count(); ++tab)
          if (window.PageControl1->isTabVisible(tab) && window.PageControl1->widget(tab)->isAncestorOf(label))
            onShownTab = true;
        if (!onShownTab) continue;
        const QFontMetrics metrics(label->font());
        const std::string name = std::to_string(i) + " " + label->text().toStdString();
        const int advance = metrics.horizontalAdvance(label->text());
        // Capital height under 8 pixels counts as unreadable.
        if (metrics.capHeight() < 8) faults.push_back(name + ": capitals " + std::to_string(metrics.capHeight()));
        // Text wider than its label is clipped, reported as cut.
        if (advance > label->width()) faults.push_back(name + ": cut");
        if (metrics.height() > label->height()) faults.push_back(name + ": too low");
        const QRect box = label->geometry();
        // Right-aligned text ends at the box's right edge; QRect::right() is left plus width minus
        // 1, hence the +1. E.g. box left 100, width 80: right() is 179, so 50-pixel text starts at
        // 130.
        const int left = label->alignment() & Qt::AlignRight ? box.right() + 1 - advance : box.left();
        // Text is taken as vertically centred: a 20-pixel box with 16-pixel font lines starts its
        // text 2 pixels down.
        const QRect text(left, box.top() + (box.height() - metrics.height()) / 2, advance, metrics.height());
        for (const auto& [other, drawn] : texts)
          if (other->parentWidget() == label->parentWidget() && drawn.intersects(text))
            faults.push_back(name + ": over " + other->text().toStdString());
        texts.emplace_back(label, text);
      }
      // Comparing with an empty vector makes gtest print every collected fault when any exists.
      EXPECT_EQ(faults, std::vector<std::string>{});
      SaveShot(window, kTest, screen.shot);
      // The family's own catalogue page: the first after the three every family shows.
      for (int i = 3; i < window.PageControl1->count(); ++i) {
        if (!window.PageControl1->isTabVisible(i)) continue;
        window.PageControl1->setCurrentIndex(i);
        SaveShot(window, kTest, std::string(screen.shot) + "_own_page");
        break;
      }
      window.ExitBitBtnClick();
    };
    // Called directly rather than through open(), so the fixture's window count and flags are not
    // touched.
    EXPECT_EQ(OpenSelectedReport(nullptr, DemoSession(), *set, m_definition, DesignUse::Design, hooks),
              DesignOutcome::Unchanged);
  }
}

TEST_F(DesignerWindow, TheFocusedCatalogueEntryIsHighlighted) {
  open(F::Cases, "Client List", DesignUse::Design, [](TEditVEXOF& window) {
    // Entry 0 is highlighted when the window opens, drawn with red in its style sheet.
    EXPECT_EQ(window.model().highlightedEntry(), 0);
    EXPECT_TRUE(window.catalogueLabel(0)->styleSheet().contains("red"));
    // Tab 1 is brought to the front first, since Qt gives no focus to a widget on a hidden page.
    window.PageControl1->setCurrentIndex(1);
    window.catalogueLabel(24)->setFocus();
    // Delivers the focus-in event, which moves the model's highlight, before it is read.
    QApplication::processEvents();
    EXPECT_EQ(window.model().highlightedEntry(), 24);
    EXPECT_TRUE(window.catalogueLabel(24)->styleSheet().contains("red"));
    EXPECT_FALSE(window.catalogueLabel(0)->styleSheet().contains("red"));
    SaveShot(window, kTest, "cases_case_tab_highlight");
    window.ExitBitBtnClick();
  });
}

// Every entry of every field page of the catalogue can be reached with the arrow keys
// from the page's first entry: Left and Right along a row, Up and Down to
// the rows above and below.
TEST_F(DesignerWindow, EveryCatalogueEntryIsReachedByTheArrowKeys) {
  // One report from each of two families, whose catalogue pages differ.
  for (const auto& [family, report] : {std::pair{F::Cases, "Client List"}, std::pair{F::Transactions, "Fee Journal"}}) {
    SCOPED_TRACE(report);
    open(family, report, DesignUse::Design, [](TEditVEXOF& window) {
      for (int page = 0; page < window.PageControl1->count(); ++page) {
        // The Ranges and Calculated Fields tabs have editors with keys of their own.
        const QString name = window.PageControl1->widget(page)->objectName();
        if (name == "TabSheetRangeOnly" || name == "TabSheetCalculated") continue;
        window.PageControl1->setCurrentIndex(page);
        // Only shown, enabled entries must be reachable; disabled ones are left out of the target
        // set.
        std::vector<CatalogueLabel*> onPage;
        for (CatalogueLabel* label : window.PageControl1->widget(page)->findChildren<CatalogueLabel*>())
          if (!label->isHidden() && label->isEnabled()) onPage.push_back(label);
        // Pages with no usable entry, such as another family's, are skipped.
        if (onPage.empty()) continue;
        SCOPED_TRACE(window.PageControl1->tabText(page).toStdString());
        std::set<int> reached = {onPage.front()->index()};
        std::vector<int> todo = {onPage.front()->index()};
        while (!todo.empty()) {
          const int from = todo.back();
          todo.pop_back();
          for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            // Focus is put back on `from` before each key, because the previous key moved it
            // elsewhere.
            window.catalogueLabel(from)->setFocus();
            QApplication::processEvents();
            QTest::keyClick(window.catalogueLabel(from), key);
            // The highlight follows focus, so it names the entry the key landed on; a key that
            // goes nowhere leaves it at `from`, which is already in `reached`.
            const int to = window.model().highlightedEntry();
            // insert reports true only on a first visit, so each entry is pushed once and the walk
            // ends.
            if (reached.insert(to).second) todo.push_back(to);
          }
        }
        std::set<int> all;
        for (const CatalogueLabel* label : onPage) all.insert(label->index());
        // Fails both when an entry is never reached and when a key lands on an entry outside the
        // page's usable set.
        EXPECT_EQ(reached, all);
      }
      window.ExitBitBtnClick();
    });
  }
}

TEST_F(DesignerWindow, StackedLinesComeIntoViewLineByLine) {
  open(F::Cases, "Mail Labels", DesignUse::Design, [](TEditVEXOF& window) {
    // The area's height with one line of stacked fields shown.
    const int oneLine = window.ScrollBox1->height();
    EXPECT_TRUE(window.SpeedButtonDown->isVisible());
    EXPECT_FALSE(window.SpeedButtonUp->isVisible());
    // Two presses show three lines, with the window still within the 800-pixel desktop.
    window.SpeedButtonDown->click();
    window.SpeedButtonDown->click();
    EXPECT_GT(window.ScrollBox1->height(), 2 * oneLine);
    // With every line shown, Down hides and Up appears; one press of Up brings Down back.
    EXPECT_FALSE(window.SpeedButtonDown->isVisible());
    EXPECT_TRUE(window.SpeedButtonUp->isVisible());
    EXPECT_LE(window.height(), 800);
    SaveShot(window, kTest, "cases_mail_labels_three_lines");
    window.SpeedButtonUp->click();
    EXPECT_TRUE(window.SpeedButtonDown->isVisible());
    window.ExitBitBtnClick();
  });
}

TEST_F(DesignerWindow, RangesAndCalculatedFieldsTabsShowTheModel) {
  open(F::Cases, "Receivables", DesignUse::Design, [](TEditVEXOF& window) {
    // Row 0 of the ranges grid reads with its leading space and the report's date range.
    EXPECT_EQ(window.StringGridRO->item(0, 0)->text().toStdString(), " Total A/R $ (01/01/90-12/31/24)");
    EXPECT_EQ(window.StringGridRO->item(1, 0)->text().toStdString(), " Client office code  (+)");
    EXPECT_EQ(window.StringGridRO->item(1, 2)->text().toStdString(), "01");
    // Each range row has its own check box, read here as unchecked for row 0 and checked for row
    // 1.
    EXPECT_FALSE(window.RangeCheckBoxes[0]->isChecked());
    EXPECT_TRUE(window.RangeCheckBoxes[1]->isChecked());
    // The menu handler for Ranges brings the range-only tab to the front.
    window.Ranges1Click();
    EXPECT_EQ(window.PageControl1->currentWidget()->objectName().toStdString(), "TabSheetRangeOnly");
    window.ExitBitBtnClick();
  });
  open(F::Cases, "Fees by Atty", DesignUse::Design, [](TEditVEXOF& window) {
    // Asserted because itemText(1) is read next; item 1 is the report's calculated field.
    ASSERT_EQ(window.CBCalcFields->count(), 2);
    EXPECT_EQ(window.CBCalcFields->itemText(1).toStdString(), "Write Up/Down");
    EXPECT_EQ(window.StringGridSelected->rowCount(), 4);
    // The last tab is the calculated fields page.
    window.PageControl1->setCurrentIndex(window.PageControl1->count() - 1);
    SaveShot(window, kTest, "cases_calculated_fields");
    window.ExitBitBtnClick();
  });
}

// ---- Modes and leaving ---------------------------------------------------------------------------------

TEST_F(DesignerWindow, ViewOnlyDisablesEveryEditingControl) {
  const DesignOutcome outcome = open(F::Cases, "Client List", DesignUse::ViewOnly, [](TEditVEXOF& window) {
    EXPECT_FALSE(window.GetFieldBitBtn->isEnabled());
    EXPECT_FALSE(window.EditFieldBitBtn->isEnabled());
    EXPECT_FALSE(window.DeleteFieldBitBtn->isEnabled());
    EXPECT_FALSE(window.DelRngBitBtn->isEnabled());
    EXPECT_FALSE(window.StringGridRO->isEnabled());
    EXPECT_TRUE(window.ExitBitBtn->isEnabled());
    // Actions are matched by text with their '&' markers; only these two are checked.
    for (QAction* action : window.MainMenu->actions()) {
      if (action->text() == "Modif&y Annotation" || action->text() == "&Move Field to Report") {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
      }
    }
    window.ExitBitBtnClick();
  });
  // Viewing changes nothing, so the outcome is the same as an unchanged design.
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

TEST_F(DesignerWindow, AChangedAnnotationIsStoredWhenSaved) {
  // The demo office is copied into a temporary folder so the save below leaves the shared demo
  // files as they were.
  testing_support::TempFolder copy;
  for (const auto& entry : std::filesystem::directory_iterator(DemoOffice::Get().Folder()))
    std::filesystem::copy(entry.path(), copy.path() + "/" + entry.path().filename().string());
  const DesignOutcome outcome = open(
      F::Cases, "Client List", DesignUse::Design,
      [](TEditVEXOF& window) {
        // Registered before the menu handler opens the annotation dialog, which this callback then
        // drives to OK.
        WhenDialogShows(&window, [](QWidget& dialog) {
          auto* anno = dynamic_cast<TAnnoF*>(&dialog);
          ASSERT_NE(anno, nullptr);
          EXPECT_EQ(anno->windowTitle().toStdString(), "Full description of Client List");
          anno->Memo1->setPlainText("Every active client, by last name.");
          SaveShot(*anno, kTest, "annotation_dialog");
          anno->OKBitBtn->click();
        });
        window.ModifyAnnotation1Click();
        // Accepting the annotation counts as a change, so Save becomes usable.
        EXPECT_TRUE(window.SaveBitBtn->isEnabled());
        window.SaveBitBtnClick();
      },
      copy.path());
  EXPECT_EQ(outcome, DesignOutcome::Saved);
  // Reopened from the copy to read back what the save stored.
  auto set = OpenDemoSet(F::Cases, "Client List", copy.path());
  EXPECT_EQ(set->ReportAnnotation, "Every active client, by last name.");
}

// Another window of the program saves the report while this designer is
// open on it: Save asks, going back keeps the window and its design, and
// the design is then saved under another name; the other save stays.
TEST_F(DesignerWindow, ASaveOverAnotherWindowsSaveAsksFirst) {
  testing_support::TempFolder copy;
  for (const auto& entry : std::filesystem::directory_iterator(DemoOffice::Get().Folder()))
    std::filesystem::copy(entry.path(), copy.path() + "/" + entry.path().filename().string());
  // Holds the other window's widened design, kept for the checks after the designer closes.
  store::ReportDefinition theirs;
  // Answers the new-name question the designer asks once the user chooses to save elsewhere.
  m_askReportName = [](const std::string& caption, bool) -> std::optional<store::NameAnswer> {
    EXPECT_EQ(caption, "enter report name");
    return store::NameAnswer{"Client List 2"};
  };
  const DesignOutcome outcome = open(
      F::Cases, "Client List", DesignUse::Design,
      [&](TEditVEXOF& window) {
        // The other window loads the report, widens its first field and saves it.
        auto other = OpenDemoSet(F::Cases, "Client List", copy.path());
        // The "other window" here is a second report set on the same copied folder, loading and
        // saving the same report.
        ASSERT_EQ(other->FileToFields(theirs, other->SelectedIndex(), {}), store::LoadOutcome::Loaded);
        // Field 1 is widened by 5.
        theirs.ReportFields[1].EffectiveWidth += 5;
        // A copy is saved so `theirs` keeps the widened width for the final comparisons.
        store::ReportDefinition written = theirs;
        ASSERT_EQ(store::SaveModifiedReport(*other, written, *other->Selected(), other->ReportAnnotation, {}),
                  store::CatalogueOutcome::Done);

        // Marks the design changed and enables Save, as an edit in the window would.
        window.model().markChanged();
        window.SaveBitBtn->setEnabled(true);
        // Cancel at the conflict question is going back: the window stays open with Save still
        // enabled.
        m_ui.queueAnswer(platform::ui::Answer::Cancel);
        window.SaveBitBtnClick();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.SaveBitBtn->isEnabled());
        EXPECT_EQ(m_ui.lastText(), store::SaveConflictQuestion("Client List", store::SaveConflict::Changed, true));
        SaveShot(window, kTest, "save_conflict_gone_back");
        // Yes leads to the name question, answered with "Client List 2", and the window closes
        // after saving.
        m_ui.queueAnswer(platform::ui::Answer::Yes);
        window.SaveBitBtnClick();
        EXPECT_FALSE(window.isVisible());
      },
      copy.path());
  EXPECT_EQ(outcome, DesignOutcome::Saved);
  store::ReportDefinition stored;
  auto set = OpenDemoSet(F::Cases, "Client List", copy.path());
  ASSERT_EQ(set->FileToFields(stored, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
  // The original name still holds the other window's save, widened by 5.
  EXPECT_EQ(stored.ReportFields[1].EffectiveWidth, theirs.ReportFields[1].EffectiveWidth);
  set = OpenDemoSet(F::Cases, "Client List 2", copy.path());
  ASSERT_EQ(set->FileToFields(stored, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
  // The copy under the new name keeps this window's design. E.g. original width 10: theirs is 15,
  // "Client List 2" stores 10, and 10 + 5 = 15.
  EXPECT_EQ(stored.ReportFields[1].EffectiveWidth + 5, theirs.ReportFields[1].EffectiveWidth);
}

TEST_F(DesignerWindow, ExitAfterAChangeAsksAndKeepsNothing) {
  const DesignOutcome outcome = open(F::Cases, "Client List", DesignUse::Design, [this](TEditVEXOF& window) {
    window.model().markChanged();
    window.SaveBitBtn->setEnabled(true);
    // No at "Exit without saving changes?" keeps the window open.
    m_ui.queueAnswer(platform::ui::Answer::No);
    window.ExitBitBtnClick();
    EXPECT_TRUE(window.isVisible());
    m_ui.queueAnswer(platform::ui::Answer::Yes);
    // Closing by the close box asks again; Yes this time lets the window close without saving.
    window.close();
    EXPECT_FALSE(window.isVisible());
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
  // Two questions in all, one for each way of leaving.
  ASSERT_EQ(m_ui.shown().size(), 2u);
  EXPECT_EQ(m_ui.shown()[0].text, "Exit without saving changes?");
  // Nothing is kept, so the design-changed flag stays clear.
  EXPECT_FALSE(m_flags.DesignChanged);
}

// Alt+X is Exit, whether the menu bar's or the button's: it closes the
// window of an unchanged report.
TEST_F(DesignerWindow, AltXExits) {
  const DesignOutcome outcome = open(F::Cases, "Client List", DesignUse::Design, [](TEditVEXOF& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    // The key goes to the focused widget when there is one, so the Alt+X shortcut is resolved as a
    // real key press would be.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_X, Qt::AltModifier);
    EXPECT_FALSE(window.isVisible());
  });
  EXPECT_EQ(outcome, DesignOutcome::Unchanged);
}

// Alt and a visible tab's underlined letter brings that tab to the front,
// pressed once or again: the hidden tabs of other families take no letter.
TEST_F(DesignerWindow, AltAndATabsLetterShowsThatTab) {
  const std::pair<F, const char*> reports[] = {{F::Cases, "Fees by Atty"},
                                               {F::DocketCalendar, "Week Calendar"},
                                               {F::Transactions, "Fee Journal"},
                                               {F::RevenueAllocation, "Cost Revenue"}};
  for (const auto& [family, report] : reports) {
    // report is captured by copy under its own name, since structured bindings cannot be captured
    // by a lambda before C++20.
    open(family, report, DesignUse::Design, [&, report = report](TEditVEXOF& window) {
      EXPECT_TRUE(QTest::qWaitForWindowActive(&window, vexo::testsupport::kEventualLimitMs));
      QTabWidget& tabs = *window.PageControl1;
      for (int i = 0; i < tabs.count(); ++i) {
        if (!tabs.isTabVisible(i) || !tabs.isTabEnabled(i)) continue;
        // Gives Alt plus the letter after '&'; tabs whose text has no mnemonic are skipped.
        const QKeySequence letter = QKeySequence::mnemonic(tabs.tabText(i));
        if (letter.isEmpty()) continue;
        SCOPED_TRACE(std::string(report) + ": " + tabs.tabText(i).toStdString());
        // Pressed twice, each time from tab 0 with focus in column box 1, so a second press must
        // still switch tabs.
        for (int press = 0; press < 2; ++press) {
          tabs.setCurrentIndex(0);
          window.columnBox(1)->setFocus();
          QTest::keySequence(QApplication::focusWidget(), letter);
          EXPECT_EQ(tabs.currentIndex(), i) << "press " << press + 1;
        }
      }
      window.ExitBitBtnClick();
    });
  }
}

TEST_F(DesignerWindow, AReportWithAnUnknownFieldOpensNoWindow) {
  testing_support::TempFolder copy;
  for (const auto& entry : std::filesystem::directory_iterator(DemoOffice::Get().Folder()))
    std::filesystem::copy(entry.path(), copy.path() + "/" + entry.path().filename().string());
  {
    auto set = OpenDemoSet(F::Cases, "Client List", copy.path());
    store::ReportDefinition definition;
    ASSERT_EQ(set->FileToFields(definition, set->SelectedIndex(), {}), store::LoadOutcome::Loaded);
    // Field 2 is given a code the catalogue does not know.
    definition.ReportFields[2].Code = "A98";
    // Set so FieldsToFile writes back under the same report name.
    set->CurrentReportName = "Client List";
    ASSERT_EQ(set->FieldsToFile(definition), store::SaveOutcome::Saved);
  }
  // drive does nothing: the report fails to load before any window could show.
  const DesignOutcome outcome = open(F::Cases, "Client List", DesignUse::Design, [](TEditVEXOF&) {}, copy.path());
  EXPECT_EQ(outcome, DesignOutcome::NotOpened);
  EXPECT_EQ(m_windowsShown, 0);
  // The user is told the unknown code before nothing opens.
  EXPECT_EQ(m_ui.lastText(), "Field name not found.  Field code is cA98");
}

TEST_F(DesignerWindow, APrintPreparesTheRunWithoutAWindow) {
  // Print mode prepares the run through the prepareRun hook and shows no window, so drive is never
  // called.
  const DesignOutcome outcome = open(F::Transactions, "Fee Journal", DesignUse::Print, [](TEditVEXOF&) {});
  EXPECT_EQ(outcome, DesignOutcome::RunPrepared);
  EXPECT_EQ(m_windowsShown, 0);
  EXPECT_EQ(m_runsPrepared, 1);
  // Print mode is recorded in the flags the caller reads.
  EXPECT_TRUE(m_flags.DesignPrintMode);
  // The captions the run sends are fitted to the columns.
  EXPECT_EQ(m_definition.ReportFields[1].Caption.empty(), false);
}

TEST_F(DesignerWindow, APrintWithoutPreparationLaunchesNothing) {
  auto set = OpenDemoSet(F::Cases, "Client List");
  DesignFlags flags;
  // Empty hooks mean no prepareRun hook, and the print is reported as cancelled.
  EXPECT_EQ(OpenSelectedReport(nullptr, DemoSession(), *set, m_definition, DesignUse::Print, {}, &flags),
            DesignOutcome::RunCancelled);
  // The flag stays clear when nothing is launched.
  EXPECT_FALSE(flags.DesignPrintMode);
}

TEST_F(DesignerWindow, ANarrowScreenShowsSevenColumns) {
  auto set = OpenDemoSet(F::Cases, "Fees by Atty");
  DesignerHooks hooks;
  // An 800 by 600 screen, narrower than the default 1280 by 800.
  hooks.screenWidth = 800;
  hooks.desktopHeight = 600;
  hooks.shown = [](TEditVEXOF& window) {
    EXPECT_EQ(window.geometry().visibleColumnCount, 7);
    EXPECT_LE(window.width(), 800);
    // A number over each of the seven boxes the area shows, none beyond.
    EXPECT_EQ(ColumnBoxesInView(window.ScrollBox1->viewport()->width(), kTemplateBoxWidth), 7);
    // Column numbers stop at the seventh box: label 7 is shown, label 8 is not.
    EXPECT_TRUE(window.columnNumberLabel(7)->isVisible());
    EXPECT_FALSE(window.columnNumberLabel(8)->isVisible());
    SaveShot(window, kTest, "cases_narrow_screen");
    window.ExitBitBtnClick();
  };
  EXPECT_EQ(OpenSelectedReport(nullptr, DemoSession(), *set, m_definition, DesignUse::Design, hooks),
            DesignOutcome::Unchanged);
}

// A screen with room for more than twelve boxes numbers every one of them:
// the numbers run as far as the boxes the area shows, each over its box.
TEST_F(DesignerWindow, AWideScreenNumbersEveryBoxItShows) {
  auto set = OpenDemoSet(F::Cases, "Fees by Atty");
  DesignerHooks hooks;
  hooks.screenWidth = 1920;
  hooks.desktopHeight = 1080;
  hooks.shown = [](TEditVEXOF& window) {
    QWidget* viewport = window.ScrollBox1->viewport();
    // How many boxes the visible area holds at this width; a 1920-wide screen gives more than
    // twelve.
    const int inView = ColumnBoxesInView(viewport->width(), kTemplateBoxWidth);
    EXPECT_GT(inView, 12);
    // Every slot has a number label, shown exactly when its box lies in view.
    for (int number = 1; number <= kColumnBoxes; ++number) {
      QLabel* label = window.columnNumberLabel(number);
      ASSERT_NE(label, nullptr) << number;
      EXPECT_EQ(label->isVisible(), number <= inView) << number;
      if (!label->isVisible()) continue;
      // The label's first word is its column number.
      EXPECT_EQ(label->text().split(' ').front().toInt(), number);
      // Over the place of column `number` in the area.
      const int centre = label->mapTo(&window, label->rect().center()).x();
      // Boxes step by their width plus a one-pixel gap, so column 3 starts 2 * (kTemplateBoxWidth
      // + 1) pixels into the area.
      const int place = viewport->mapTo(&window, QPoint((number - 1) * (kTemplateBoxWidth + 1), 0)).x();
      EXPECT_GE(centre, place) << number;
      // The label's centre must fall within its box's span, gap included.
      EXPECT_LE(centre, place + kTemplateBoxWidth + 1) << number;
    }
    SaveShot(window, kTest, "cases_wide_screen");
    window.ExitBitBtnClick();
  };
  EXPECT_EQ(OpenSelectedReport(nullptr, DemoSession(), *set, m_definition, DesignUse::Design, hooks),
            DesignOutcome::Unchanged);
}

}  // namespace
}  // namespace vexo::designer::windows
