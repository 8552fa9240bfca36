// Keeps a mnemonic that several items of a menu bar or menu share from
// choosing one of them: the key moves between them instead (a menu opens, a
// command is highlighted for Enter, Escape leaves it), as StepMnemonic
// decides; a letter of one item works as ever.
#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;
class QWidget;

namespace vexo::manager::windows {

class MnemonicGuard : public QObject {
 public:
  // Watches `bar` and every menu in it (and their submenus).
  explicit MnemonicGuard(QMenuBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch(QMenu* menu);
  bool barStep(char letter, int current);
  bool menuKey(QMenu* menu, int key, bool alt);
  void leaveBar();

  QMenuBar* m_bar;
  QPointer<QWidget> m_returnFocus;  // where the focus goes back to from a highlighted command
};

}  // namespace vexo::manager::windows
