// The processor's view in a run without a display: nobody can see a window,
// so none is made (no widgets, fonts or painting); it keeps what the window
// would show, for the state lines the run leaves behind.
#pragma once

#include <functional>
#include <string>

#include "kestrun/preview_pages.h"
#include "kestrun/run_view.h"
#include "kestrun/window_state.h"

namespace kestrun {

class HeadlessView : public RunView {
 public:
  // `close` ends the run's event loop; `keepsPreview` keeps the preview
  // lines for the state lines.
  HeadlessView(std::function<void()> close, bool keepsPreview);

  void SetCaption(const std::string& text) override;
  void SetTitleLine(const std::string& text) override;
  void SetProgress(const std::string& text) override;
  void SetDestination(const std::string& text) override;
  void AppendPreview(const std::string& text) override;
  bool KeepsPreview() const override { return m_keepsPreview; }
  void HidePreview() override;
  void CloseWindow() override;

  // The window's state lines: the preview holds the newest lines, as the
  // window's preview shows them when the run ends.
  std::string StateText();

 private:
  std::function<void()> m_close;
  bool m_keepsPreview;
  WindowState m_state;
  std::string m_progressText;  // the progress text as given, before its conversion
  PreviewPages m_preview{kPreviewWindowLines};
};

}  // namespace kestrun
