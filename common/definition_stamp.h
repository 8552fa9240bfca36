// The stamp of a report's stored definition, which ties a run to the report
// it was prepared from. The report manager prepares a run (the
// Communication file's field lines) from the definition as it loaded it; the
// processor reads the definition again from the report set. A save of
// another workstation in between would have the processor read a report the
// Communication file does not describe. So the launcher hands the processor
// the stamp of what it prepared from, and a processor that reads another
// definition prints nothing and gives the run back (kExitRunHandedBack), for
// the launcher to prepare it again from the report as it stands.
//
// The stamp covers the records a save of the report writes: those keyed by
// its number and its companions (multiple ranges, field date ranges), each
// from its report number on (the autoincrement number a save gives anew is
// left out), in key order. Both programs read them in one read transaction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::common {

// The environment variable through which the launcher hands the stamp to the
// processor; a run without it reads the report as last saved, unchecked.
inline constexpr char kDefinitionStampVariable[] = "VEXO_DEFINITION_STAMP";

// The processor's exit code of a run it gave back (its 8-bit status 250).
inline constexpr std::int32_t kExitRunHandedBack = -6;

// The key ranges of report `number`'s records, in the order they are read:
// its own key ("%3d"), then for numbers below 256 the companions hex + "K"
// to hex + "Z" and hex + "a" to hex + "t" (annotations, hex + "A" to "J",
// are not part of the definition). Each range runs from `first` to `last`,
// both included.
struct KeyRange {
  std::string first, last;
};
std::vector<KeyRange> DefinitionKeyRanges(int number);

// Accumulates the stamp over the records as they are read.
class DefinitionStamp {
 public:
  // A whole record as the file holds it (autoincrement number first);
  // trailing blanks count for nothing.
  void AddRecord(std::string_view record);
  // Sixteen hexadecimal digits.
  std::string Text() const;

 private:
  std::uint64_t m_hash = 1469598103934665603ULL;
};

}  // namespace vexo::common
