// Builds run lines column by column for the tests, as the report manager
// writes them.
#pragma once

#include <string>

namespace kestrun::setup::testing {

struct RunLineSpec {
  std::string WorkDate = "460315";  // 15 March 2026
  std::string Kind = "VC";
  std::string TimeName = "";
  std::string Set = "01";
  std::string Format = "Y";
  std::string Destination = "100";
  std::string Printer = "10";
  std::string PrinterShort = "";
  std::string Columns51 = "";
  std::string Columns93 = "out/report.txt";  // in a folder of the data folder
  std::string Orientation = "R";
  std::string PageLength = "66";
  std::string CommFile = "VCAB12.txt";
  std::string End = "";
};

inline std::string Fit(const std::string& text, std::size_t width) {
  std::string out = text.substr(0, std::min(text.size(), width));
  out.resize(width, ' ');
  return out;
}

inline std::string BuildRunLine(const RunLineSpec& s) {
  return Fit(s.WorkDate, 6) + Fit(s.Kind, 2) + Fit(s.TimeName, 4) + Fit(s.Set, 2) + Fit(s.Format, 1) +
         Fit(s.Destination, 3) + Fit(s.Printer, 2) + Fit(s.PrinterShort, 30) + Fit(s.Columns51, 42) +
         Fit(s.Columns93, 42) + Fit(s.Orientation, 1) + Fit(s.PageLength, 3) + s.CommFile + s.End;
}

// Every blank as the byte 0x84, as the line travels on the command line.
inline std::string Encoded(std::string line) {
  for (char& c : line) {
    if (c == ' ') c = static_cast<char>(0x84);
  }
  return line;
}

}  // namespace kestrun::setup::testing
