/*
 * Answers requests for help and unknown dash options before a program reads its command line,
 * returning an exit status, or nothing to go on.
 */
#include "common/usage.h"

#include <cstdio>
#include <string_view>

namespace vexo::common {

std::optional<int> AnswerUsage(int argc, char** argv, const char* program, const char* usage, int refused) {
  if (argc < 2) return std::nullopt;
  const std::string_view first(argv[1]);
  const std::string_view text(usage);
  // A newline is added only when `usage` lacks one at its end.
  const char* end = !text.empty() && text.back() == '\n' ? "" : "\n";
  if (first == "--help" || first == "-h") {
    std::printf("%s%s", usage, end);
    return 0;
  }
  // A lone "-" counts as unknown, and an empty first argument is left to the program.
  if (first.empty() || first.front() != '-') return std::nullopt;
  std::fprintf(stderr, "%s: unknown option %s\n%s%s", program, argv[1], usage, end);
  return refused;
}

}  // namespace vexo::common
