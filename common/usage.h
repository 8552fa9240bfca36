// The programs' answer to a command line that asks for their usage or that
// none of their forms takes, given before they do anything else.
#pragma once

#include <optional>

namespace vexo::common {

// "--help" or "-h" as the first argument: `usage` on standard output, status
// 0. A first argument that begins with "-" (no form of these programs' first
// argument does): "<program>: unknown option ..." and `usage` on standard
// error, status `refused`. Nothing otherwise: the command line is the
// program's to read.
std::optional<int> AnswerUsage(int argc, char** argv, const char* program, const char* usage, int refused);

}  // namespace vexo::common
