// The text preview of the processor window behind the preview interface of
// the text sink: the run wires the window's functions in (the run
// controller's view appends lines); what the window cannot do is left out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kestrun/output/output_sink.h"

namespace kestrun::output {

class WindowPreview : public PreviewTarget {
 public:
  struct Functions {
    std::function<void(const std::string&)> AppendLine;  // required
    std::function<void()> DeleteLastLine;                // optional
    std::function<void()> Clear;                         // optional, before loading a report
    std::function<void()> SetItalic;                     // optional
    std::function<void(const std::string&, std::uint64_t, platform::text::TextEncoding)> SetFile;  // optional
  };

  explicit WindowPreview(Functions functions) : m(std::move(functions)) {}

  void AddLine(const std::string& text) override {
    if (m.AppendLine) m.AppendLine(text);
  }
  void DeleteLastLine() override {
    if (m.DeleteLastLine) m.DeleteLastLine();
  }
  void LoadLines(const std::vector<std::string>& lines) override {
    if (m.Clear) m.Clear();
    for (const std::string& line : lines) AddLine(line);
  }
  void SetItalic() override {
    if (m.SetItalic) m.SetItalic();
  }
  void SetFile(const std::string& path, std::uint64_t offset, platform::text::TextEncoding encoding) override {
    if (m.SetFile) m.SetFile(path, offset, encoding);
  }

 private:
  Functions m;
};

}  // namespace kestrun::output
