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

#include "kestrun/preview_pages.h"
#include "kestrun/rate_gate.h"
#include "kestrun/run_view.h"
#include "kestrun/window_state.h"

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
  void SetPreviewFile(const std::string& path, std::uint64_t offset, platform::text::TextEncoding encoding) override;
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
  // The progress line is repainted a few times a second at most; the text
  // set last is always the one shown once the run pauses or ends.
  void paintProgress() const;
  // The preview shows a window of lines: the newest while the report is
  // followed; scrolling against its top or bottom pages through the older
  // lines, which are read back from the report file.
  void previewScrolled(int value);
  void showPreviewLines(std::size_t first, std::size_t keepInView);
  void followPreview();

  QLabel* Label1;
  QLabel* Label2;
  QPlainTextEdit* RichEdit1;
  QPushButton* Button1;
  QLabel* Label3;
  RunController* m_controller = nullptr;
  bool m_closing = false;
  mutable QStringList m_pendingPreview;
  mutable std::string m_progress;
  mutable bool m_progressPending = false;
  RateGate m_progressGate;
  mutable PreviewPages m_pages;
  bool m_following = true;        // the preview shows the newest lines
  std::size_t m_firstShown = 0;   // while paging: the line shown first
  mutable bool m_loadingPreview = false;
};

// The window program's run on the application's event loop: the window
// (null: a run without one) shown for `controller`, the set-up, the run once
// the loop is idle, until the run closes the window; then the clean-up. What
// the run shows in boxes is shown over the window while it stands.
void RunOnEventLoop(RunController& controller, TVexoPrnF* window, bool minimised);

}  // namespace kestrun
