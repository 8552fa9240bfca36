// What the run controller needs of the processor's window, so that the
// controller runs (and is tested) without widgets.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/text_encoding.h"

namespace kestrun {

class RunView {
 public:
  virtual ~RunView() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetTitleLine(const std::string& text) = 0;    // Label1: the report's title
  virtual void SetProgress(const std::string& text) = 0;     // Label2: repainted at once
  virtual void SetDestination(const std::string& text) = 0;  // Label3: where the output goes
  virtual void AppendPreview(const std::string& text) = 0;   // RichEdit1
  // False when nobody can ever see the preview (no display and no state
  // lines asked for): the run then feeds it nothing.
  virtual bool KeepsPreview() const { return true; }
  // The report text file (written in `encoding`) whose lines from byte
  // `offset` on are the previewed lines: a window that keeps only the newest
  // lines pages back through it.
  virtual void SetPreviewFile(const std::string& /*path*/, std::uint64_t /*offset*/, platform::text::TextEncoding /*encoding*/) {}
  virtual void HidePreview() = 0;  // printer and PDF output: no preview, a low window
  // Closes the window and asks the application to end (a no-op when the
  // application's event loop has not started yet: the caller checks first).
  virtual void CloseWindow() = 0;
};

}  // namespace kestrun
