// Finding installed fonts with fontconfig. Only single-font TrueType files
// are offered for embedding; the measuring fallback takes any scalable font.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/fonts/fonts.h"

namespace platform::fonts {

namespace {

// findFontFile, findFace and findFaceOrSubstitute each take this lock. Every helper below,
// including the one-time builds in config() and filesByName(), runs under it.
std::mutex g_mutex;  // fontconfig's configuration is shared; one query at a time

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Gives the text after the last '/', or the whole path when there is none:
// "/usr/share/fonts/Cour.TTF" gives "Cour.TTF".
std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool wantsBold(Style s) { return s == Style::Bold || s == Style::BoldItalic; }
bool wantsItalic(Style s) { return s == Style::Italic || s == Style::BoldItalic; }

// FcInit runs on the first call only. Every later call returns that same configuration.
FcConfig* config() {
  static FcConfig* c = [] {
    FcInit();
    return FcConfigGetCurrent();
  }();
  return c;
}

// What listFonts keeps of each listed font. A property the pattern lacks takes the default given
// here.
struct Candidate {
  std::string file;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int index = 0;
  std::string format;
};

// Gives an empty string when the pattern has no such string property.
std::string stringOf(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s
             ? std::string(reinterpret_cast<const char*>(s))
             : std::string();
}

int intOf(FcPattern* p, const char* object, int fallback) {
  int v = 0;
  return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

Candidate candidateOf(FcPattern* p) {
  Candidate c;
  c.file = stringOf(p, FC_FILE);
  c.weight = intOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR);
  c.slant = intOf(p, FC_SLANT, FC_SLANT_ROMAN);
  c.index = intOf(p, FC_INDEX, 0);
  c.format = stringOf(p, FC_FONTFORMAT);
  return c;
}

// A file we can embed as a TrueType font program.
bool embeddable(const Candidate& c) {
  // Index 0 excludes the later faces of a collection. The lower-cased name check accepts
  // "Arial.TTF" but not ".ttc" or ".otf", and it needs at least one character before the
  // extension.
  const std::string name = lower(baseName(c.file));
  return c.index == 0 && c.format == "TrueType" && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".ttf") == 0;
}

// Lists the fonts matching `pattern` (an empty pattern lists all of them). They are sorted by file
// and index, so the first-wins choices below do not depend on fontconfig's listing order.
std::vector<Candidate> listFonts(FcPattern* pattern) {
  std::vector<Candidate> out;
  // FcObjectSetBuild takes a variadic list ended by a null pointer, hence the typed cast.
  FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_WEIGHT, FC_SLANT, FC_INDEX, FC_FONTFORMAT,
                                     static_cast<char*>(nullptr));
  FcFontSet* set = FcFontList(config(), pattern, os);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) out.push_back(candidateOf(set->fonts[i]));
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.file, a.index) < std::tie(b.file, b.index);
  });
  return out;
}

// The installed embeddable file of `family` closest to `style`, or nothing
// when the family has no file of that boldness and slant.
std::optional<std::string> findFamily(const std::string& family, Style style) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  auto fonts = listFonts(pattern);
  FcPatternDestroy(pattern);
  const int wantWeight = wantsBold(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  const Candidate* best = nullptr;
  int bestScore = 0;
  for (const auto& c : fonts) {
    if (!embeddable(c)) continue;
    // FC_WEIGHT_DEMIBOLD and heavier count as bold, and any slant but roman counts as italic. A
    // file whose boldness or slant differs from the style is never chosen, however close it is.
    const bool bold = c.weight >= FC_WEIGHT_DEMIBOLD;
    const bool italic = c.slant != FC_SLANT_ROMAN;
    if (bold != wantsBold(style) || italic != wantsItalic(style)) continue;
    // Closest weight first, then true italics before obliques.
    const int score = std::abs(c.weight - wantWeight) * 4 + (c.slant == FC_SLANT_OBLIQUE ? 1 : 0);
    // The strict < keeps the earliest file in sorted order when scores tie.
    if (!best || score < bestScore) {
      best = &c;
      bestScore = score;
    }
  }
  if (!best) return std::nullopt;
  return best->file;
}

// Installed embeddable files by their lower-case file name, read once.
const std::map<std::string, std::string>& filesByName() {
  // Built once, under the first caller's lock, so fonts installed later are not seen. When two
  // files share a lower-case name, emplace keeps the first in sorted order.
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> m;
    FcPattern* pattern = FcPatternCreate();
    for (const auto& c : listFonts(pattern)) {
      if (embeddable(c)) m.emplace(lower(baseName(c.file)), c.file);
    }
    FcPatternDestroy(pattern);
    return m;
  }();
  return files;
}

std::optional<std::string> findFaceLocked(const std::string& face, Style style) {
  if (auto file = findFamily(face, style)) return file;
  if (const auto* entry = builtInFontMap().face(face)) return findFamily(entry->standIn, style);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findFontFile(const std::string& windowsFileName) {
  // Only a non-empty bare file name is looked up. Any '/' or '\' rejects it.
  if (windowsFileName.empty() || windowsFileName.find('/') != std::string::npos ||
      windowsFileName.find('\\') != std::string::npos)
    return std::nullopt;
  std::lock_guard lock(g_mutex);
  const auto& installed = filesByName();
  // An installed file of that name matches in any case: "COUR.TTF" finds ".../cour.ttf".
  if (auto it = installed.find(lower(windowsFileName)); it != installed.end()) return it->second;
  // Failing that, the map's entry gives the face and style to search for.
  const auto* entry = builtInFontMap().file(windowsFileName);
  if (!entry) return std::nullopt;
  return findFaceLocked(entry->face, entry->style);
}

std::optional<std::string> findFace(const std::string& face, Style style) {
  std::lock_guard lock(g_mutex);
  return findFaceLocked(face, style);
}

std::optional<std::string> findFaceOrSubstitute(const std::string& face, Style style) {
  std::lock_guard lock(g_mutex);
  // The embeddable search comes first, and fontconfig's best match only after it.
  if (auto file = findFaceLocked(face, style)) return file;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, wantsBold(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, wantsItalic(style) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration and default substitutions complete the pattern before matching. The match
  // may be any scalable font, not only an embeddable TrueType file.
  FcConfigSubstitute(config(), pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config(), pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::string file = stringOf(match, FC_FILE);
  FcPatternDestroy(match);
  // A match without a file name gives nothing.
  if (file.empty()) return std::nullopt;
  return file;
}

}  // namespace platform::fonts
