/*
 * Builds the processor command as both an argument vector and one text line, and splits such a
 * text back into words. BuildProcessorCommand first marks the run line for a delayed or page-count
 * run. It then adds the program, run line, PDF path, fourth argument and "@" in that order, and
 * add keeps the arguments and the text in step.
 */
#include "vexos/manager/processor_command.h"

#include "platform/paths/paths.h"

namespace vexo::manager {
namespace {

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void add(ProcessorCommand& command, const std::string& word, bool quoted) {
  command.arguments.push_back(word);
  if (!command.text.empty()) command.text += ' ';
  // The argument vector keeps the bare word; only the text gets quotes, so the word "a b" appears
  // in the text as "\"a b\"".
  command.text += quoted || word.find(' ') != std::string::npos ? "\"" + word + "\"" : word;
}

}  // namespace

std::string ProcessorProgram(const std::string& programFolder) {
  return platform::paths::join(programFolder, kProcessorProgram);
}

ProcessorCommand BuildProcessorCommand(const ProcessorCommandInput& input) {
  ProcessorCommand command;
  command.pdfOutput = input.pdfOutput;
  command.pdfPath = input.pdfPath;
  std::string runLine = input.runLine;
  if (input.delayed) {
    // The first six characters become kDelayedRunDate; a run line shorter than six is replaced
    // whole.
    runLine.replace(0, std::min<std::size_t>(runLine.size(), 6), kDelayedRunDate);
  } else if (input.mark == PageCountMark::FirstRun) {
    runLine += ",";
  } else if (input.mark == PageCountMark::SecondRun) {
    // For example, page 37 appends ";37;".
    runLine += ";" + std::to_string(input.pageNumber) + ";";
  }
  add(command, input.program, false);
  add(command, runLine, false);
  if (input.pdfOutput) {
    add(command, input.pdfPath, false);
  } else if (input.stackerCall && upper(input.fourthArgument).find(".PDF") != std::string::npos) {
    // The stacker's fourth argument is the PDF file; it travels once, quoted.
    command.pdfOutput = true;
    command.pdfPath = input.fourthArgument;
  }
  // The fourth argument is always quoted in the text, so SplitCommandLine gives it back as one
  // word even when it has blanks.
  if (!input.fourthArgument.empty()) add(command, input.fourthArgument, true);
  if (input.email) add(command, "@", false);
  return command;
}

std::optional<std::vector<std::string>> SplitCommandLine(const std::string& text, std::string& error) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote starts a word, so an empty pair "" still yields an empty argument.
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) {
    error = "a double quote is not closed";
    return std::nullopt;
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace vexo::manager
