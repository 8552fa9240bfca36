// The view of a run without a display, and the window's state lines.
#include "kestrun/headless_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text/cp1252.h"

namespace kestrun {
namespace {

std::string oneLine(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
  return text;
}

}  // namespace

std::string WindowStateText(const WindowState& state) {
  std::string out;
  out += "caption=" + oneLine(state.Caption) + "\n";
  out += "title=" + oneLine(state.Title) + "\n";
  out += "progress=" + oneLine(state.Progress) + "\n";
  out += "destination=" + oneLine(state.Destination) + "\n";
  out += std::string("preview-visible=") + (state.PreviewVisible ? "yes" : "no") + "\n";
  out += "height=" + std::to_string(state.Height) + "\n";
  out += "preview=" + oneLine(state.Preview) + "\n";
  return out;
}

HeadlessView::HeadlessView(std::function<void()> close, bool keepsPreview)
    : m_close(std::move(close)), m_keepsPreview(keepsPreview) {
  m_state.Caption = kFirstCaption;
}

void HeadlessView::SetCaption(const std::string& text) { m_state.Caption = platform::text::cp1252ToUtf8(text); }
void HeadlessView::SetTitleLine(const std::string& text) { m_state.Title = platform::text::cp1252ToUtf8(text); }
// A record loop gives its progress for every record: it is kept as given and
// converted only when the state is read.
void HeadlessView::SetProgress(const std::string& text) { m_progressText = text; }
void HeadlessView::SetDestination(const std::string& text) {
  m_state.Destination = platform::text::cp1252ToUtf8(text);
}
void HeadlessView::AppendPreview(const std::string& text) { m_preview.Append(text); }

void HeadlessView::HidePreview() {
  m_state.PreviewVisible = false;
  m_state.Height = kLowWindowHeight;
}

void HeadlessView::CloseWindow() {
  if (m_close) m_close();
}

std::string HeadlessView::StateText() {
  const std::size_t total = m_preview.LineCount();
  const std::vector<std::string> lines =
      m_preview.Lines(total - std::min(total, kPreviewWindowLines), kPreviewWindowLines);
  std::string preview;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    if (n > 0) preview += '\n';
    // The preview's plain text shows a no-break space as a space.
    for (char c : lines[n]) preview += c == '\xA0' ? ' ' : c;
  }
  WindowState state = m_state;
  state.Progress = platform::text::cp1252ToUtf8(m_progressText);
  state.Preview = platform::text::cp1252ToUtf8(preview);
  return WindowStateText(state);
}

}  // namespace kestrun
