// A TrueType font program cut down to the glyphs a document shows: the other
// glyphs are emptied (glyph numbers stay, so the character map and the
// metrics keep working) and the tables a PDF reader does not use are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// The subset holding glyph 0, `glyphs` and every glyph their composites use.
// Nothing when the font's tables are not what a TrueType font must have (the
// caller then embeds the whole file). Every read is checked against the data.
std::optional<std::string> subsetTrueType(std::string_view font,
                                          const std::vector<std::uint16_t>& glyphs);

// Six upper-case letters naming a subset, derived from `seed`.
std::string subsetTag(std::string_view seed);

}  // namespace vellum
