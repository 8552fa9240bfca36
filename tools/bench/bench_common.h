// Shared bits of the record engine benchmarks: a scratch folder, a clock and
// deterministic record contents.
#pragma once

#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A benchmark's command line: options among `names`, each with its value,
// and up to `most` plain words. "--help" or "-h" shows `usage` and ends the
// program (status 0); an unknown option, one without its value or a word too
// many shows `usage` on standard error and ends it (status 2).
struct CommandLine {
  std::map<std::string, std::string> options;
  std::vector<std::string> words;

  std::string option(const std::string& name, const std::string& fallback) const {
    const auto it = options.find(name);
    return it == options.end() ? fallback : it->second;
  }
};

[[noreturn]] inline void Refuse(const std::string& why, const char* usage) {
  std::fprintf(stderr, "%s\n%s", why.c_str(), usage);
  std::exit(2);
}

inline CommandLine ReadCommandLine(int argc, char** argv, const char* usage,
                                   std::initializer_list<std::string_view> names, std::size_t most = 0) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    if (word.rfind('-', 0) != 0) {
      if (line.words.size() == most) Refuse("unexpected word " + word, usage);
      line.words.push_back(word);
      continue;
    }
    bool known = false;
    for (std::string_view name : names) known = known || name == word;
    if (!known) Refuse("unknown option " + word, usage);
    if (i + 1 >= argc) Refuse("missing value after " + word, usage);
    line.options[word] = argv[++i];
  }
  return line;
}

// `text` as a whole number of at least 1 (a count, rounds), else refused.
inline long PositiveNumber(const std::string& text, const char* what, const char* usage) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
    Refuse(std::string(what) + " is a whole number of at least 1, not \"" + text + "\"", usage);
  return value;
}

class Scratch {
 public:
  explicit Scratch(const char* tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A small fixed generator, so every run writes the same rows.
class Rng {
 public:
  explicit Rng(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
  }

 private:
  uint64_t m_state;
};

// Fills `out` (its size kept) with printable characters from `rng`.
inline void fillText(Rng& rng, char* out, std::size_t size) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t i = 0; i < size; ++i) out[i] = kChars[rng.next() % 36];
}

}  // namespace bench
