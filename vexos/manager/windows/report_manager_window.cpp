#include "vexos/manager/windows/report_manager_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "platform/fonts/fonts.h"
#include "platform/process/process.h"
#include "platform/ui/server_wait_pump.h"
#include "vexos/manager/windows/email_settings_dialog.h"
#include "vexos/manager/windows/main_menu_list_dialog.h"
#include "vexos/manager/windows/mnemonic_guard.h"
#include "vexos/manager/windows/report_dialogs.h"
#include "vexos/store/record_text.h"

namespace vexo::manager::windows {
namespace {

constexpr int kListHeight = 256;
constexpr int kButtonHeight = 30;
// How often the window looks whether a delayed-run program or a file's
// opener it started has ended (ms).
constexpr int kEndWatchInterval = 1000;
// How often a list that could not be read (its database server gone) is read again (ms).
constexpr int kUnreadListRetryInterval = 2000;
constexpr std::chrono::milliseconds kSlowRetry{500};
// What the memo says while the selected report's annotation is read.
constexpr char kReadingAnnotation[] = "Reading the annotation ...";

// The fixed-pitch face of the list: Courier New where it is installed, else
// the face the fonts map puts in its place.
QFont listFont() {
  QString face = "Courier New";
  if (!QFontDatabase::families().contains(face))
    if (const auto* entry = platform::fonts::builtInFontMap().face("Courier New"))
      face = QString::fromStdString(entry->standIn);
  QFont font(face);
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(12);
  return font;
}

struct ButtonSpec {
  Command command;
  const char* text;
  const char* name;
};

// The button panel from the left: Modify, Add, Copy, Print, Mail Labels, Delete, Exit.
const ButtonSpec kButtons[] = {
    {Command::Modify, "&Modify", "BitBtn7"},      {Command::Add, "&Add", "BitBtn8"},
    {Command::Copy, "&Copy", "BitBtn10"},         {Command::Print, "&Print", "BitBtn9"},
    {Command::MailLabels, "Mail La&bels", "BitBtn1"}, {Command::Delete, "De&lete", "BitBtn11"},
    {Command::Exit, "E&xit", "BitBtn12"},
};

}  // namespace

ReportManagerWindow::ReportManagerWindow(ReportManager& manager, QWidget* parent)
    : QDialog(parent), m_manager(manager) {
  setObjectName("VEXOF");
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* bar = new QMenuBar(this);
  layout->setMenuBar(bar);
  buildMenus(bar);
  // "&Go to ..." and "Le&gacy Print" share G: a repeated Alt+G moves between them.
  new MnemonicGuard(bar);

  auto* lists = new QHBoxLayout;
  lists->setSpacing(1);
  m_categories = new QListWidget(this);
  m_categories->setObjectName("ListBoxCM");
  m_categories->setFixedWidth(200);
  m_list = new ReportListView(this);
  m_list->setFont(listFont());
  m_list->setMinimumHeight(kListHeight);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  lists->addWidget(m_categories);
  lists->addWidget(m_list, 1);
  layout->addLayout(lists, 1);
  // A report of the strip dropped on the own list is imported.
  m_list->setDrop({[](const QString& source) { return source == kStripListSource; }, [this] { run(Command::StripImport); }});
  m_list->installEventFilter(this);

  m_strip = new TransferStrip([this](Command command) { run(command); },
                              [this](int row) { runThen([this, row] { m_manager.SelectOther(row); }); }, this);
  m_strip->list()->setFont(listFont());
  m_strip->list()->installEventFilter(this);
  // A click takes a side even where the window is not active and gets no focus events.
  connect(m_list, &QListWidget::itemPressed, this, [this] { setSide(true); });
  connect(m_strip->list(), &QListWidget::itemPressed, this, [this] { setSide(false); });
  m_strip->hide();
  layout->addWidget(m_strip);

  m_memo = new QPlainTextEdit(this);
  m_memo->setObjectName("Memo1");
  m_memo->setReadOnly(true);
  m_memo->setFixedHeight(64);
  m_memo->setToolTip("Double-click to annotate the report");
  m_memo->viewport()->installEventFilter(this);
  layout->addWidget(m_memo);

  m_buttonPanel = new QWidget(this);
  m_buttonPanel->setObjectName("Panel1");
  m_buttonPanel->setFixedHeight(kButtonHeight + 4);
  buildButtons(m_buttonPanel);
  layout->addWidget(m_buttonPanel);

  m_status = new QStatusBar(this);
  m_status->setSizeGripEnabled(false);
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(m_status);
    label->setObjectName(QString("StatusPanel%1").arg(i));
    m_panels.push_back(label);
    if (i == 0) m_status->addWidget(label, 1);
    else {
      label->setFixedWidth(90);
      m_status->addPermanentWidget(label);
    }
  }
  layout->addWidget(m_status);

  // The delayed-run programs end on their own (the report ran, or the
  // schedule was replaced), and so do the openers of the guide and of a
  // case manager report's PDF; their end is looked for now and then. So is
  // a processor's, which tells of a server it found silent: the window then
  // gives up on it at once, as the run did.
  auto* endWatch = new QTimer(this);
  endWatch->setInterval(kEndWatchInterval);
  connect(endWatch, &QTimer::timeout, this, [this] {
    watchDelayedRun();
    platform::process::reportFailedOpens();
    platform::process::reapFinished();
  });
  endWatch->start();
  auto* unreadListRetry = new QTimer(this);
  unreadListRetry->setInterval(kUnreadListRetryInterval);
  // Never inside a server wait: once it is over, once.
  connect(unreadListRetry, &QTimer::timeout, this, [this] {
    if (m_retryDue) return;
    m_retryDue = true;
    platform::ui::AfterServerWait(this, [this] {
      m_retryDue = false;
      retryUnreadList();
    });
  });
  unreadListRetry->start();

  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    if (m_syncing) return;
    // The window never gets smaller than it was at the user's first choice.
    if (!m_minimumFixed) setMinimumSize(size());
    m_minimumFixed = true;
    // The annotation shown is the selected report's: until the new one is
    // read (a server may be slow to answer), the memo says that it is read,
    // under the newly selected report's name.
    m_memo->clear();
    m_memo->setPlaceholderText(kReadingAnnotation);
    m_memo->setEnabled(false);
    const auto& texts = m_manager.lists().listTexts;
    if (row >= 0 && row < static_cast<int>(texts.size()))
      m_panels[0]->setText(toWindowText(
          store::TrimRight(EntryName(texts[static_cast<std::size_t>(row)], m_manager.family()))));
    runThen([this, row] { m_manager.Select(row); });
  });
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    if (m_manager.state(Command::Modify).enabled) run(Command::Modify);
  });
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { showPopup(at); });
  connect(m_categories, &QListWidget::currentRowChanged, this, [this](int row) {
    if (m_syncing) return;
    runThen([this, row] { m_manager.SelectCategory(row); });
  });

  m_popup = new QMenu(this);
  const std::pair<Command, const char*> popupItems[] = {
      {Command::Modify, "&Modify"},
      {Command::DelayedExecution, "&Delayed execution"},
      {Command::TurnOffDelayedPrinting, "&Turn off delayed printing of"},
      {Command::MainMenuExecutionToggle, "&Enable execution from main menu"}};
  for (const auto& [command, text] : popupItems) {
    const Command item = command;
    m_popupActions.emplace(item, m_popup->addAction(text, this, [this, item] { run(item); }));
  }

  installDialogs();
  setWindowTitle(toWindowText(m_manager.caption()));
  m_categories->setVisible(m_manager.categoryListShown());
  m_list->setColumns(m_manager.listColumns());
  m_panels[1]->setText(toWindowText(m_manager.workstationText()));
  m_panels[2]->setText(toWindowText(m_manager.workingDateText()));
  m_panels[1]->installEventFilter(this);
  sync();
  resize(1000, 480);
}

// ---- Menus and buttons -------------------------------------------------------------------------

QAction* ReportManagerWindow::addCommand(QMenu* menu, const QString& text, Command command) {
  QAction* action = menu->addAction(text, this, [this, command] { run(command); });
  m_actions.emplace(command, action);
  return action;
}

void ReportManagerWindow::buildMenus(QMenuBar* bar) {
  QMenu* file = bar->addMenu("&File");
  file->addAction("E&xit", this, [this] { run(Command::Exit); });

  QMenu* options = bar->addMenu("&Options");
  addCommand(options, "&Add Report", Command::Add);
  addCommand(options, "&Modify Report", Command::Modify);
  addCommand(options, "&Print Report", Command::Print);
  addCommand(options, "Mailing La&bels", Command::MailLabels);
  addCommand(options, "&Copy Report", Command::Copy);
  addCommand(options, "De&lete Report", Command::Delete);
  addCommand(options, "Add Report To &Stack", Command::AddToStack);
  addCommand(options, "A&nnotate Report", Command::Annotate);
  addCommand(options, "Chan&ge Report Name", Command::Rename);
  options->addSeparator();
  addCommand(options, "Suppress &Header Record Prompt", Command::SuppressHeaderPrompt)->setCheckable(true);
  addCommand(options, "&Delete All Temporary Files", Command::DeleteTemporaryFiles);
  addCommand(options, "&Use Billable Employee For Revenue Allocation", Command::UseBillingEmployee)
      ->setCheckable(true);
  addCommand(options, "As&k for confirmation to print addendum of excluded dollars", Command::AddendumConfirmation);
  addCommand(options, "&Omit text between double slashes", Command::OmitDoubleSlashText)->setCheckable(true);
  addCommand(options, "&Refresh PDF registry settings", Command::RefreshPdfRegistry);
  addCommand(options, "Modify &Email options", Command::EmailOptions);
  addCommand(options, "&View/Modify list of reports executable from main menu", Command::MainMenuListEdit);
  QMenu* fonts = options->addMenu("Set &Font");
  auto* fontGroup = new QActionGroup(this);
  // Each font by its own letter.
  const std::pair<ReportFont, const char*> fontItems[] = {
      {ReportFont::Courier, "&Courier"}, {ReportFont::Ubuntu, "&Ubuntu"}, {ReportFont::Consolata, "C&onsolata"}};
  for (const auto& [each, text] : fontItems) {
    const ReportFont font = each;
    QAction* item = fonts->addAction(text, this, [this, font] {
      runThen([this, font] { m_manager.SetFont(font); });
    });
    item->setCheckable(true);
    fontGroup->addAction(item);
    m_fonts.emplace(font, item);
  }
  addCommand(options, "Tamrix &Interrupt", Command::TamrixInterrupt)->setCheckable(true);
  addCommand(options, "Process appended repor&t", Command::ProcessAppendedReport);
  options->addSeparator();
  options->addAction("E&xit", this, [this] { run(Command::Exit); });

  m_transferMenu = bar->addMenu("&Import and Export");
  m_actions.emplace(Command::ImportExport, m_transferMenu->menuAction());
  addCommand(m_transferMenu, "&Clear", Command::StripClear);
  addCommand(m_transferMenu, "&Import", Command::StripImport);
  addCommand(m_transferMenu, "&View", Command::StripView);
  addCommand(m_transferMenu, "&Print", Command::StripPrint);
  addCommand(m_transferMenu, "&Export", Command::StripExport);
  m_transferMenu->addSeparator();
  AddWorkstationItems(m_transferMenu, m_manager.importMenu(), [this](std::size_t index) { openWorkstation(index); });
  connect(m_transferMenu, &QMenu::aboutToShow, this, [this] { updateTransferMenu(); });

  QMenu* goTo = bar->addMenu("&Go to ...");
  const std::pair<int, const char*> goToItems[] = {
      {1, "VEXO for &Cases"},           {2, "VEXO for &Transactions"},   {3, "VEXO for &Revenue Allocation"},
      {4, "VEXO for &Docket Calendar"}, {5, "VEXO for Case &Manager"},   {0, "&Main Menu"}};
  for (const auto& [tag, text] : goToItems) {
    const int target = tag;
    m_goTo.emplace(tag, goTo->addAction(text, this, [this, target] { runThen([this, target] { m_manager.GoTo(target); }); }));
  }
  m_actions.emplace(Command::LegacyPrint, bar->addAction("Le&gacy Print", this, [this] { run(Command::LegacyPrint); }));
  m_actions.emplace(Command::Help, bar->addAction("&Help", this, [this] { run(Command::Help); }));
}

void ReportManagerWindow::buildButtons(QWidget* panel) {
  for (const ButtonSpec& spec : kButtons) {
    auto* button = new DropButton(spec.text, panel);
    button->setObjectName(spec.name);
    const Command command = spec.command;
    connect(button, &QPushButton::clicked, this, [this, command] { run(command); });
    if (command != Command::Exit && command != Command::Add) {
      button->drop = {
          [command](const QString& source) { return ReportManager::AcceptsDrop(command, source == kReportListSource); },
          [this, command] { run(command); }};
    }
    m_buttons.emplace(command, button);
  }
  auto* stack = new DropButton("Add to &Stack", panel);
  stack->setObjectName("StackAddBitBtn");
  connect(stack, &QPushButton::clicked, this, [this] { run(Command::AddToStack); });
  m_buttons.emplace(Command::AddToStack, stack);
}

void ReportManagerWindow::layoutButtons() {
  const int width = m_buttonPanel->width();
  const std::vector<int> widths = ReportManager::ButtonWidths(width);
  int left = 1;
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    DropButton* button = m_buttons.at(kButtons[i].command);
    int w = widths[i];
    // Exit ends at the panel's right edge whatever the rounding left over.
    if (kButtons[i].command == Command::Exit) w = std::max(1, width - 1 - left);
    button->setGeometry(left, 2, w, kButtonHeight);
    left += w + 1;
  }
  // Add to Stack takes the place of Copy and Print, which a stacker call hides.
  const QRect copy = m_buttons.at(Command::Copy)->geometry();
  const QRect print = m_buttons.at(Command::Print)->geometry();
  m_buttons.at(Command::AddToStack)->setGeometry(copy.left(), 2, copy.width() + print.width() + 1, kButtonHeight);
}

// ---- Showing the model ---------------------------------------------------------------------------

void ReportManagerWindow::watchDelayedRun() {
  if (!m_manager.DelayedRunEnded() || m_syncing) return;
  for (int i = 0; i < m_list->count(); ++i)
    m_list->item(i)->setData(ReportListView::kDelayedRole, m_manager.isDelayedEntry(i));
  m_panels[0]->setText(toWindowText(m_manager.statusText()));
  updatePopup();
}

void ReportManagerWindow::retryUnreadList() {
  // Never in the middle of a command (its dialog may be open on the set).
  if (m_steps > 0 || m_syncing || !m_quietRetries) return;
  if (!m_manager.ListUnread() && !m_manager.AnnotationUnread()) return;
  const auto start = std::chrono::steady_clock::now();
  if (m_manager.RetryUnreadListQuietly()) {
    sync();
    return;
  }
  // A server that takes long to answer (one across a network that drops
  // what is sent to it) would hold the window at every try: the list then
  // waits for the next command.
  if (std::chrono::steady_clock::now() - start > kSlowRetry) m_quietRetries = false;
}

void ReportManagerWindow::fillList() {
  m_list->showTexts(m_manager.lists().listTexts, m_manager.family());
  // The scheduled report is drawn on gray; the schedule changes without the list.
  for (int i = 0; i < m_list->count(); ++i)
    m_list->item(i)->setData(ReportListView::kDelayedRole, m_manager.isDelayedEntry(i));
}

void ReportManagerWindow::sync() {
  m_syncing = true;
  fillList();
  m_list->setCurrentRow(m_manager.selectedIndex());
  if (m_manager.categoryListShown()) {
    const auto& names = m_manager.categories().names;
    if (m_categories->count() != static_cast<int>(names.size())) {
      m_categories->clear();
      for (const std::string& name : names) m_categories->addItem(toWindowText(store::TrimRight(name)));
    }
    m_categories->setCurrentRow(names.empty() ? -1 : m_manager.categories().selected);
  }
  m_memo->setPlainText(toWindowText(m_manager.annotation()).remove('\r'));
  m_memo->setPlaceholderText(m_manager.AnnotationUnread() ? "The annotation cannot be read at this time." : QString());
  m_memo->setEnabled(true);
  // The strip takes the memo's place and 65 pixels of the list.
  const bool strip = m_manager.stripShown();
  m_strip->setVisible(strip);
  m_memo->setVisible(!strip);
  m_list->setMinimumHeight(strip ? kListHeight - 65 : kListHeight);
  if (strip) {
    m_strip->sync(m_manager, m_ownSide);
  } else if (m_list->font().bold() || m_list->font().italic()) {
    m_list->setFont(listFont());
  }

  for (auto& [command, button] : m_buttons) {
    const CommandState state = m_manager.state(command);
    button->setEnabled(state.enabled);
    button->setVisible(state.visible);
  }
  for (auto& [command, action] : m_actions) action->setEnabled(m_manager.state(command).enabled);
  // Annotating goes through the memo, which the strip hides.
  m_actions.at(Command::Annotate)->setEnabled(!strip);
  m_actions.at(Command::LegacyPrint)->setVisible(m_manager.state(Command::LegacyPrint).visible);

  const SelectionCaptions captions = m_manager.selectionCaptions();
  m_actions.at(Command::Modify)->setText(toWindowText(captions.modify));
  m_actions.at(Command::Copy)->setText(toWindowText(captions.copy));
  m_actions.at(Command::Print)->setText(toWindowText(captions.print));
  m_actions.at(Command::Rename)->setText(toWindowText(captions.rename));
  m_actions.at(Command::Delete)->setText(toWindowText(captions.remove));
  m_actions.at(Command::Annotate)->setText(toWindowText(captions.annotate));
  m_actions.at(Command::MailLabels)->setText(toWindowText(captions.mailLabels));

  const ManagerSettings& settings = m_manager.settings();
  m_actions.at(Command::SuppressHeaderPrompt)->setChecked(settings.suppressHeaderPrompt);
  m_actions.at(Command::UseBillingEmployee)->setChecked(settings.useBillingEmployee);
  m_actions.at(Command::OmitDoubleSlashText)->setChecked(settings.omitDoubleSlashText);
  m_actions.at(Command::TamrixInterrupt)->setChecked(settings.tamrixInterrupt);
  for (auto& [font, action] : m_fonts) action->setChecked(font == settings.reportFont);
  for (auto& [tag, action] : m_goTo) action->setEnabled(m_manager.goToEnabled(tag));

  m_panels[0]->setText(toWindowText(m_manager.statusText()));
  m_syncing = false;
}

void ReportManagerWindow::showPopup(const QPoint& at) {
  if (m_manager.selectedIndex() < 0) return;
  updatePopup();
  m_popup->popup(m_list->viewport()->mapToGlobal(at));
}

void ReportManagerWindow::updatePopup() {
  const PopupCaptions captions = m_manager.popupCaptions();
  const std::pair<Command, const std::string*> texts[] = {{Command::Modify, &captions.modify},
                                                           {Command::DelayedExecution, &captions.delayed},
                                                           {Command::TurnOffDelayedPrinting, &captions.turnOffDelayed},
                                                           {Command::MainMenuExecutionToggle, &captions.mainMenu}};
  for (const auto& [command, text] : texts) {
    QAction* action = m_popupActions.at(command);
    action->setText(toWindowText(*text));
    action->setEnabled(m_manager.state(command).enabled);
  }
}

// `Import1Click`: the items name the reports they act on.
void ReportManagerWindow::updateTransferMenu() {
  const TransferCaptions captions = m_manager.transferCaptions();
  const std::pair<Command, const std::string*> texts[] = {{Command::StripClear, &captions.clear},
                                                           {Command::StripImport, &captions.importItem},
                                                           {Command::StripView, &captions.view},
                                                           {Command::StripPrint, &captions.print},
                                                           {Command::StripExport, &captions.exportItem}};
  for (const auto& [command, text] : texts) {
    m_actions.at(command)->setText(toWindowText(*text));
    m_actions.at(command)->setEnabled(m_manager.state(command).enabled);
  }
}

// `ImportMenuClick`: the strip opens on the workstation and its list takes the focus.
void ReportManagerWindow::openWorkstation(std::size_t index) {
  runThen([this, index] { m_manager.OpenWorkstation(index); });
  if (m_manager.stripShown()) {
    m_strip->list()->setFocus();
    setSide(false);
  }
}

// `ListBox1Enter`, `ListBox2Enter`: the list the user went to last is in
// bold, the other in italic, and the strip offers the buttons of its side.
void ReportManagerWindow::setSide(bool own) {
  if (!m_manager.stripShown()) return;
  m_ownSide = own;
  QFont ownFont = m_list->font();
  QFont otherFont = m_strip->list()->font();
  ownFont.setBold(own);
  ownFont.setItalic(!own);
  otherFont.setBold(!own);
  otherFont.setItalic(own);
  m_list->setFont(ownFont);
  m_strip->list()->setFont(otherFont);
  m_strip->sync(m_manager, m_ownSide);
}

void ReportManagerWindow::installDialogs() {
  ManagerDialogs dialogs;
  dialogs.askReportName = [this](const std::string& caption, bool offer) {
    return ReportNameDialog::ask(this, caption, offer);
  };
  dialogs.askNewReport = [this](store::ReportFamily family) { return AddReportDialog::ask(this, family); };
  // One dialog for the whole Annotate: a text that could not be saved is
  // offered again where it was typed.
  dialogs.editAnnotation = [this](const std::string& caption, const std::string& text) {
    if (!m_annotationDialog) m_annotationDialog = std::make_unique<AnnotationDialog>(this);
    return m_annotationDialog->edit(caption, text);
  };
  dialogs.endAnnotation = [this] { m_annotationDialog.reset(); };
  dialogs.askImportExportName = [this](const store::DuplicateNamePrompt& prompt) -> std::optional<std::string> {
    DuplicateNameChoice choice(prompt);
    DuplicateNameDialog dialog(choice, this);
    dialog.exec();
    if (!choice.given()) return std::nullopt;
    return choice.newName();
  };
  dialogs.chooseAppendedReport = [this]() -> std::optional<std::string> {
    QFileDialog dialog(this, "Process appended report", toWindowText(m_manager.session().startup.dataFolder));
    dialog.setObjectName("AppendedReportDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({"Delimited data files (*.txt *.csv *.out *.asc)", "All files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  };
  dialogs.editEmailSettings = [this](store::WorkstationConfig& config) { EmailSettingsDialog::EmailSetup(config, this); };
  dialogs.editMainMenuList = [this](store::MainMenuListEditor& editor) { MainMenuListDialog::Edit(editor, this); };
  dialogs.runTimePrompter = &m_runTimePrompter;
  m_manager.setDialogs(std::move(dialogs));
}

void ReportManagerWindow::run(Command command) {
  runThen([this, command] { m_manager.Run(command); });
}

void ReportManagerWindow::runThen(const std::function<void()>& step) {
  // A step that a server wait's pump lets through (one the window posted
  // to itself) is done once the wait is over: the server is busy with the
  // command that waits.
  platform::ui::AfterServerWait(this, [this, step] { runStep(step); });
}

void ReportManagerWindow::runStep(const std::function<void()>& step) {
  {
    ++m_steps;
    const std::unique_ptr<int, void (*)(int*)> running(&m_steps, [](int* steps) { --*steps; });
    step();
  }
  if (!m_manager.ListUnread() && !m_manager.AnnotationUnread()) m_quietRetries = true;
  sync();
  if (m_manager.closeRequested() || m_manager.endProgramRequested()) accept();
}

// ---- Events --------------------------------------------------------------------------------------------

DropButton* ReportManagerWindow::button(Command command) const {
  const auto found = m_buttons.find(command);
  return found == m_buttons.end() ? nullptr : found->second;
}

QAction* ReportManagerWindow::action(Command command) const {
  const auto found = m_actions.find(command);
  return found == m_actions.end() ? nullptr : found->second;
}

QAction* ReportManagerWindow::fontAction(ReportFont font) const { return m_fonts.at(font); }

QAction* ReportManagerWindow::goToAction(int tag) const { return m_goTo.at(tag); }

QAction* ReportManagerWindow::popupAction(Command command) const {
  const auto found = m_popupActions.find(command);
  return found == m_popupActions.end() ? nullptr : found->second;
}

QLabel* ReportManagerWindow::statusPanel(int index) const { return m_panels.at(static_cast<std::size_t>(index)); }

void ReportManagerWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutButtons();
}

void ReportManagerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  layoutButtons();
  // A stacker call's modify action opens its report once the window is up.
  if (m_manager.pendingStackModify())
    QTimer::singleShot(0, this, [this] { runThen([this] { m_manager.RunPendingStackModify(); }); });
}

void ReportManagerWindow::closeEvent(QCloseEvent* event) {
  if (!m_manager.closeRequested()) m_manager.Exit();
  QDialog::closeEvent(event);
}

// Escape ends nothing here (a dialog would close on it): it is pressed
// just after a menu or a box closed. Exit and the close box end the manager.
void ReportManagerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ReportManagerWindow::reject() {
  if (!m_manager.closeRequested()) m_manager.Exit();
  QDialog::reject();
}

bool ReportManagerWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == m_list || watched == m_strip->list()) && event->type() == QEvent::FocusIn)
    setSide(watched == m_list);
  // Shift+F10 opens the list's popup as the Menu key does (Qt knows only
  // the Menu key), at the selected report. Tab and Shift+Tab take the
  // window's order: the lists, the strip's buttons, the window's buttons.
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
      const QRect item = m_list->currentItem() ? m_list->visualItemRect(m_list->currentItem()) : QRect();
      showPopup(item.isValid() ? item.center() : QPoint(0, 0));
      return true;
    }
  }
  if (watched == m_memo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    run(Command::Annotate);
    return true;
  }
  if (watched == m_panels[1] && event->type() == QEvent::ToolTip && m_panels[1]->toolTip().isEmpty())
    m_panels[1]->setToolTip(toWindowText(m_manager.workstationHint()));
  return QDialog::eventFilter(watched, event);
}

}  // namespace vexo::manager::windows
