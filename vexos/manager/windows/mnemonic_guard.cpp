#include "vexos/manager/windows/mnemonic_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

#include <vector>

#include "vexos/manager/mnemonics.h"

namespace vexo::manager::windows {
namespace {

std::vector<MnemonicItem> itemsOf(const QList<QAction*>& actions) {
  std::vector<MnemonicItem> items;
  for (const QAction* action : actions)
    items.push_back({action->text().toStdString(), action->isVisible() && action->isEnabled() && !action->isSeparator()});
  return items;
}

// The letter of a key (Qt::Key_A ... Qt::Key_Z); 0 for any other key.
char letterOf(int key) { return key >= Qt::Key_A && key <= Qt::Key_Z ? static_cast<char>('A' + (key - Qt::Key_A)) : 0; }

}  // namespace

MnemonicGuard::MnemonicGuard(QMenuBar* bar) : QObject(bar), m_bar(bar) {
  bar->installEventFilter(this);
  for (QAction* action : bar->actions())
    if (action->menu()) watch(action->menu());
}

void MnemonicGuard::watch(QMenu* menu) {
  menu->installEventFilter(this);
  for (QAction* action : menu->actions())
    if (action->menu()) watch(action->menu());
}

bool MnemonicGuard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_bar) {
    if (event->type() == QEvent::Shortcut) {
      const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
      return !key.isEmpty() && barStep(letterOf(key[0].key()), static_cast<int>(m_bar->actions().indexOf(m_bar->activeAction())));
    }
    if (event->type() == QEvent::KeyPress && m_returnFocus) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) {
        leaveBar();
        return true;
      }
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        QAction* chosen = m_bar->activeAction();
        leaveBar();
        if (chosen && chosen->isEnabled()) chosen->trigger();
        return true;
      }
    }
    if (event->type() == QEvent::FocusOut) m_returnFocus = nullptr;
    return false;
  }
  if (auto* menu = qobject_cast<QMenu*>(watched);
      menu && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt held for a mnemonic leaves the menu open, so that the bar's next
    // item is counted from this one.
    if (key->key() == Qt::Key_Alt) return true;
    if (event->type() == QEvent::KeyRelease) return false;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier || mods == Qt::AltModifier || mods == Qt::ShiftModifier)
      return menuKey(menu, key->key(), mods == Qt::AltModifier);
  }
  return false;
}

// Alt + a letter for the bar, from item `current` (-1: none): Qt takes a
// letter that several items share as ambiguous and chooses them in turn,
// starting a command such as Legacy Print; here it only moves.
bool MnemonicGuard::barStep(char letter, int current) {
  const QList<QAction*> actions = m_bar->actions();
  const MnemonicStep step = StepMnemonic(itemsOf(actions), letter, current);
  if (step.item < 0 || step.choose) return false;
  QAction* target = actions.at(step.item);
  if (target->menu()) {
    if (m_returnFocus) leaveBar();
    m_bar->setActiveAction(target);
    return true;
  }
  // A command is highlighted with the focus on the bar, for Enter or Escape.
  if (!m_returnFocus) {
    QWidget* focused = QApplication::focusWidget();
    m_returnFocus = focused && focused != m_bar ? focused : m_bar->window();
  }
  QPointer<QWidget> back = m_returnFocus;
  m_bar->setActiveAction(target);
  m_bar->setFocus(Qt::MenuBarFocusReason);
  m_bar->setActiveAction(target);
  m_returnFocus = back;
  return true;
}

// A letter in an open menu: several items with it are stepped through. With
// Alt, a letter none of them holds is the bar's, taken on from this menu
// (the menu would close and hand it to the bar, which then starts afresh).
bool MnemonicGuard::menuKey(QMenu* menu, int key, bool alt) {
  const char letter = letterOf(key);
  if (!letter) return false;
  const QList<QAction*> actions = menu->actions();
  const MnemonicStep step = StepMnemonic(itemsOf(actions), letter, static_cast<int>(actions.indexOf(menu->activeAction())));
  if (step.item >= 0) {
    if (step.choose) return false;
    menu->setActiveAction(actions.at(step.item));
    return true;
  }
  const int onBar = static_cast<int>(m_bar->actions().indexOf(menu->menuAction()));
  return alt && onBar >= 0 && barStep(letter, onBar);
}

void MnemonicGuard::leaveBar() {
  QPointer<QWidget> back = m_returnFocus;
  m_returnFocus = nullptr;
  m_bar->setActiveAction(nullptr);
  if (back) back->setFocus(Qt::MenuBarFocusReason);
}

}  // namespace vexo::manager::windows
