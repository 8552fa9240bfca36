// What the processor's window shows, as the "name=value" lines (UTF-8) a run
// without a display leaves for whoever started it (tests, diagnostics). The
// window and the view of a run without a display write the same lines.
#pragma once

#include <cstddef>
#include <string>

namespace kestrun {

// The window's size and first caption, and the preview lines it shows at once.
inline constexpr int kWindowWidth = 1013;
inline constexpr int kWindowHeight = 618;
inline constexpr int kLowWindowHeight = 110;  // without the preview
inline constexpr char kFirstCaption[] = "Quillcastor VEXO for Cases";
inline constexpr std::size_t kPreviewWindowLines = 2000;

struct WindowState {
  std::string Caption, Title, Progress, Destination;  // UTF-8
  bool PreviewVisible = true;
  int Height = kWindowHeight;
  std::string Preview;  // UTF-8, lines separated by '\n'
};

std::string WindowStateText(const WindowState& state);

}  // namespace kestrun
