// TrueType subsetting: glyf and loca rebuilt with only the used glyphs, the
// tables PDF readers need copied, checksums made anew.
#include "vellumpress/truetype_subset.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace vellum {

namespace {

// Checked big-endian reads: any read past the end makes the font unusable.
class Reader {
 public:
  explicit Reader(std::string_view data) : m_data(data) {}
  // Offset is compared first, so the subtraction cannot wrap and offset plus length is never
  // computed.
  bool has(std::size_t offset, std::size_t length) const {
    return offset <= m_data.size() && length <= m_data.size() - offset;
  }
  std::uint16_t u16(std::size_t offset) const {
    if (!has(offset, 2)) throw std::out_of_range("font data");
    return static_cast<std::uint16_t>((byte(offset) << 8) | byte(offset + 1));
  }
  std::uint32_t u32(std::size_t offset) const {
    return (std::uint32_t(u16(offset)) << 16) | u16(offset + 2);
  }
  std::string_view slice(std::size_t offset, std::size_t length) const {
    if (!has(offset, length)) throw std::out_of_range("font data");
    return m_data.substr(offset, length);
  }

 private:
  unsigned byte(std::size_t i) const { return static_cast<unsigned char>(m_data[i]); }
  std::string_view m_data;
};

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

void set32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// Sums the data as big-endian 32-bit words, with the last word padded with zero bytes, wrapping
// modulo 2^32. For example, bytes 01 02 03 04 05 give 0x01020304 + 0x05000000.
std::uint32_t checksum(std::string_view data) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word <<= 8;
      if (i + k < data.size()) word |= static_cast<unsigned char>(data[i + k]);
    }
    sum += word;
  }
  return sum;
}

std::uint32_t tagOf(const char* t) {
  return (std::uint32_t(static_cast<unsigned char>(t[0])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(t[1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(t[2])) << 8) | static_cast<unsigned char>(t[3]);
}

// The tables a PDF reader uses from an embedded TrueType font.
constexpr const char* kKeptTables[] = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                       "hmtx", "loca", "maxp", "OS/2", "post", "prep"};

std::optional<std::string> subsetOrThrow(std::string_view font,
                                         const std::vector<std::uint16_t>& glyphs) {
  const Reader r(font);
  const std::uint32_t version = r.u32(0);
  // Only TrueType outlines are subset. Any other version gives nothing, and the caller embeds the
  // font whole.
  if (version != 0x00010000 && version != tagOf("true")) return std::nullopt;
  const std::uint16_t numTables = r.u16(4);
  std::map<std::uint32_t, std::string_view> tables;
  for (std::uint16_t i = 0; i < numTables; ++i) {
    const std::size_t rec = 12 + 16 * std::size_t{i};
    // Each 16-byte directory record holds tag, checksum, offset and length. A table that reaches
    // past the data throws. When a tag repeats, the later record wins.
    tables[r.u32(rec)] = r.slice(r.u32(rec + 8), r.u32(rec + 12));
  }
  auto table = [&](const char* tag) -> std::optional<std::string_view> {
    auto it = tables.find(tagOf(tag));
    if (it == tables.end()) return std::nullopt;
    return it->second;
  };
  const auto head = table("head");
  const auto maxp = table("maxp");
  const auto loca = table("loca");
  const auto glyf = table("glyf");
  if (!head || !maxp || !loca || !glyf || !table("hhea") || !table("hmtx")) return std::nullopt;
  const Reader headR(*head), maxpR(*maxp), locaR(*loca);
  // Byte 50 of head is indexToLocFormat: nonzero means loca holds 32-bit offsets, zero means
  // 16-bit offsets stored halved.
  const bool longOffsets = headR.u16(50) != 0;
  const std::uint16_t numGlyphs = maxpR.u16(4);
  if (numGlyphs == 0) return std::nullopt;
  auto glyphRange = [&](std::uint32_t g) -> std::pair<std::uint32_t, std::uint32_t> {
    // A short entry of 0x0010 gives byte offset 32.
    const std::uint32_t start = longOffsets ? locaR.u32(4 * g) : 2u * locaR.u16(2 * g);
    const std::uint32_t end = longOffsets ? locaR.u32(4 * g + 4) : 2u * locaR.u16(2 * g + 2);
    if (end < start || end > glyf->size()) throw std::out_of_range("loca");
    return {start, end};
  };

  // Used glyphs, with the components of composite glyphs.
  std::vector<bool> used(numGlyphs, false);
  // A depth-first stack seeded with glyph 0. The used flags stop revisits, so cyclic components
  // still end. Numbers at or past numGlyphs are dropped silently.
  std::vector<std::uint16_t> work{0};
  for (std::uint16_t g : glyphs) work.push_back(g);
  const Reader glyfR(*glyf);
  while (!work.empty()) {
    const std::uint16_t g = work.back();
    work.pop_back();
    if (g >= numGlyphs || used[g]) continue;
    used[g] = true;
    const auto [start, end] = glyphRange(g);
    // Under 10 bytes means an empty glyph. A negative contour count in the header marks a
    // composite, whose components follow the 10-byte header.
    if (end - start < 10 || static_cast<std::int16_t>(glyfR.u16(start)) >= 0) continue;
    std::size_t p = start + 10;
    for (;;) {
      const std::uint16_t flags = glyfR.u16(p);
      work.push_back(glyfR.u16(p + 2));
      // Each component has flags and a glyph index, then two arguments: words when
      // ARG_1_AND_2_ARE_WORDS is set, bytes otherwise. A scale, an x/y scale or a 2x2 matrix
      // follows, as the flags say.
      p += 4 + ((flags & 0x0001) ? 4 : 2);
      if (flags & 0x0008) p += 2;
      else if (flags & 0x0040) p += 4;
      else if (flags & 0x0080) p += 8;
      if (!(flags & 0x0020)) break;
      // MORE_COMPONENTS is set but the glyph has no bytes left, so the font is refused.
      if (p >= end) throw std::out_of_range("composite glyph");
    }
  }

  std::string newGlyf;
  std::string newLoca;
  // Every glyph keeps a loca entry and unused ones get zero length, so glyph numbers, metrics and
  // the character map stay valid.
  for (std::uint32_t g = 0; g < numGlyphs; ++g) {
    const std::uint32_t offset = static_cast<std::uint32_t>(newGlyf.size());
    // Short offsets are written halved. Padding each glyph to 4 bytes keeps them even, so halving
    // loses nothing.
    if (longOffsets) put32(newLoca, offset); else put16(newLoca, offset / 2);
    if (!used[g]) continue;
    const auto [start, end] = glyphRange(g);
    newGlyf.append(glyf->substr(start, end - start));
    while (newGlyf.size() % 4) newGlyf.push_back('\0');
  }
  // loca has numGlyphs + 1 entries; the last marks the end of the final glyph.
  if (longOffsets) put32(newLoca, static_cast<std::uint32_t>(newGlyf.size()));
  else put16(newLoca, static_cast<std::uint32_t>(newGlyf.size() / 2));

  std::map<std::uint32_t, std::string> out;  // sorted by tag, as the directory must be
  for (const char* tag : kKeptTables) {
    const auto t = table(tag);
    if (!t) continue;
    std::string data(*t);
    if (tagOf(tag) == tagOf("glyf")) data = newGlyf;
    if (tagOf(tag) == tagOf("loca")) data = newLoca;
    if (tagOf(tag) == tagOf("head")) {
      // A head too short for its fixed fields gives no subset. checkSumAdjustment is zeroed so
      // that the table checksums and the file sum are taken without it.
      if (data.size() < 54) return std::nullopt;
      set32(data, 8, 0);  // checkSumAdjustment, set below
    }
    if (tagOf(tag) == tagOf("post")) {
      // Version 3: no glyph names (the character map names the glyphs).
      if (data.size() < 32) continue;
      data.resize(32);
      set32(data, 0, 0x00030000);
    }
    out[tagOf(tag)] = std::move(data);
  }

  const auto count = static_cast<std::uint16_t>(out.size());
  std::uint16_t entrySelector = 0;
  while ((2u << entrySelector) <= count) ++entrySelector;
  const std::uint16_t searchRange = static_cast<std::uint16_t>(16u << entrySelector);
  std::string file;
  put32(file, 0x00010000);
  put16(file, count);
  put16(file, searchRange);
  put16(file, entrySelector);
  put16(file, static_cast<std::uint16_t>(count * 16 - searchRange));
  // Table data starts right after the 12-byte header and the 16-byte records.
  std::size_t offset = 12 + 16 * std::size_t{count};
  std::size_t headOffset = 0;
  for (const auto& [tag, data] : out) {
    put32(file, tag);
    put32(file, checksum(data));
    put32(file, static_cast<std::uint32_t>(offset));
    put32(file, static_cast<std::uint32_t>(data.size()));
    if (tag == tagOf("head")) headOffset = offset;
    // Offsets advance by each length rounded up to 4, matching the padding written below.
    offset += (data.size() + 3) / 4 * 4;
  }
  for (const auto& [tag, data] : out) {
    file += data;
    while (file.size() % 4) file.push_back('\0');
  }
  // The whole-file sum is taken with the adjustment still zero. The written value then brings the
  // file's sum to the fixed total the TrueType format expects.
  if (headOffset) set32(file, headOffset + 8, 0xB1B0AFBAu - checksum(file));
  return file;
}

}  // namespace

std::optional<std::string> subsetTrueType(std::string_view font,
                                          const std::vector<std::uint16_t>& glyphs) {
  try {
    return subsetOrThrow(font, glyphs);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

std::string subsetTag(std::string_view seed) {
  std::uint32_t h = 2166136261u;  // FNV-1a: the same font gets the same tag every run
  // FNV-1a over the seed's bytes, so the same seed always gives the same tag.
  for (unsigned char c : seed) h = (h ^ c) * 16777619u;
  std::string tag;
  for (int i = 0; i < 6; ++i) {
    // The hash is spent in base 26, one letter per digit. After the third letter the remaining
    // value is mixed with its own high bits before the last three letters are taken.
    tag.push_back(static_cast<char>('A' + h % 26));
    h /= 26;
    if (i == 2) h ^= h >> 7 | 0x9E3779B9u;
  }
  return tag;
}

}  // namespace vellum
