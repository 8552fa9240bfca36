// The processor's window TVexoPrnF: the report's title line, the progress
// line, the destination line, the text preview and the Exit button. It only
// shows what the run controller tells it.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <string>

#include "kestrun/run_view.h"

namespace kestrun {

class RunController;

class TVexoPrnF : public QWidget, public RunView {
 public:
  TVexoPrnF();

  // The controller that Exit and closing the window go to.
  void SetController(RunController* controller) { m_controller = controller; }

  // RunView.
  void SetCaption(const std::string& text) override;
  void SetTitleLine(const std::string& text) override;
  void SetProgress(const std::string& text) override;
  void SetDestination(const std::string& text) override;
  void AppendPreview(const std::string& text) override;
  void HidePreview() override;
  void CloseWindow() override;

  // What the window shows, as "name=value" lines (UTF-8), for runs without
  // a display and for tests.
  std::string StateText() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Button1Click();
  void placeControls();
  // Lines reach the preview in blocks a few times a second: a line at a time
  // would make a long report's run wait on repainting the preview.
  void flushPreview() const;

  QLabel* Label1;
  QLabel* Label2;
  QPlainTextEdit* RichEdit1;
  QPushButton* Button1;
  QLabel* Label3;
  RunController* m_controller = nullptr;
  bool m_closing = false;
  mutable QStringList m_pendingPreview;
};

}  // namespace kestrun
