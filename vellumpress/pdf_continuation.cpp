// Reading back a file of this writer (its cross-reference sections, trailer,
// catalog and page tree) and copying it under a continuing document.
#include "vellumpress/pdf_continuation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_output.h"

namespace vellum {

namespace {

// The size of each read, both when scanning sections and objects and when copying the file.
constexpr std::size_t kChunk = 64 * 1024;
// The last this many bytes are searched for "startxref" and kept in the continuation, so a later
// copy can tell whether the file's end has changed.
constexpr std::size_t kTailBytes = 1024;
constexpr int kMostSections = 4096;  // updates of one file; a loop of /Prev ends here

class OpenFile {
 public:
  // The file is opened read-only, and its size is taken once here and kept.
  explicit OpenFile(const std::string& path) : m_path(path), m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (m_fd < 0) fail(errno);
    // A constructor that raises runs no destructor: the file is closed here.
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
      const int err = errno;
      ::close(m_fd);
      fail(err);
    }
    // Directories, pipes and devices are refused, since the size and offsets used later need a
    // regular file.
    if (!S_ISREG(st.st_mode)) {
      ::close(m_fd);
      throw PdfError("The file " + m_path + " cannot be continued: it is not a regular file.");
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
  }
  ~OpenFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  std::uint64_t size() const { return m_size; }
  // Up to `length` bytes from `offset` (fewer at the file's end).
  std::string read(std::uint64_t offset, std::size_t length) const {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      // pread leaves the descriptor's offset untouched, so reads at different offsets do not
      // depend on one another. An interrupted call is retried; a zero return means the end of the
      // file, and the result is shortened to what was read.
      const ssize_t n = ::pread(m_fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(errno);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
  }

 private:
  [[noreturn]] void fail(int err) const {
    throw PdfError("The file " + m_path + " cannot be read: " + std::strerror(err) + ".");
  }
  std::string m_path;
  int m_fd;
  std::uint64_t m_size = 0;
};

// Only space, CR, LF and tab count as white space here.
bool isSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isSpace(text[at])) ++at;
  return at;
}

// The decimal number at `at` (moved past it); none when no digit stands there.
std::optional<std::uint64_t> numberAt(std::string_view text, std::size_t& at) {
  // With no digit, `at` stays where it was. Once the value passes 10^12 and another digit follows,
  // none is returned and `at` is left inside the number. At most 13 digits are accepted, which
  // keeps the value well within 64 bits.
  if (at >= text.size() || !isDigit(text[at])) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    if (value > 1'000'000'000'000ULL) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
  }
  return value;
}

// The number after the name `key` in a dictionary ("/Count 12"); none when
// the name is not followed by one.
std::optional<std::uint64_t> keyNumber(std::string_view dict, std::string_view key) {
  // The key may appear anywhere in the text, and the first occurrence followed by white space and
  // a number wins. A following name such as "/Counter" is skipped because its next character is
  // not a space. An indirect value like "/Size 12 0 R" still yields 12.
  for (std::size_t at = dict.find(key); at != std::string_view::npos; at = dict.find(key, at + 1)) {
    std::size_t after = at + key.size();
    if (after >= dict.size() || !isSpace(dict[after])) continue;
    after = skipSpace(dict, after);
    if (auto value = numberAt(dict, after)) return value;
  }
  return std::nullopt;
}

// The object referred to after `key` ("/Root 1 0 R").
std::optional<int32_t> keyReference(std::string_view dict, std::string_view key) {
  // Only generation 0 and numbers from 1 to 0x7ffffffe are accepted. "/Root 1 0 R" gives 1, while
  // "/Root 1 2 R" is passed over and the search moves to the next occurrence.
  for (std::size_t at = dict.find(key); at != std::string_view::npos; at = dict.find(key, at + 1)) {
    std::size_t after = at + key.size();
    if (after >= dict.size() || !isSpace(dict[after])) continue;
    after = skipSpace(dict, after);
    const auto number = numberAt(dict, after);
    after = skipSpace(dict, after);
    const auto generation = numberAt(dict, after);
    after = skipSpace(dict, after);
    if (number && generation && *generation == 0 && after < dict.size() && dict[after] == 'R' && *number > 0 &&
        *number < 0x7fffffff) {
      return static_cast<int32_t>(*number);
    }
  }
  return std::nullopt;
}

class Reader {
 public:
  explicit Reader(const std::string& path) : m_path(path), m_file(path) {}

  PdfContinuation read() {
    PdfContinuation c;
    c.Path = m_path;
    c.Length = m_file.size();
    if (m_file.read(0, 7) != "%PDF-1.") notOurs("it is not a PDF file");
    // For a file shorter than the tail, such as 500 bytes, the whole file is read from 0.
    const std::uint64_t tailAt = c.Length > kTailBytes ? c.Length - kTailBytes : 0;
    c.Tail = m_file.read(tailAt, kTailBytes);
    const std::size_t mark = c.Tail.rfind("startxref");
    if (mark == std::string::npos) notOurs("it has no cross-reference table");
    // The offset comes from the last "startxref" in the tail, the newest update's; 9 is that
    // word's length.
    std::size_t at = skipSpace(c.Tail, mark + 9);
    const auto last = numberAt(c.Tail, at);
    if (!last || *last >= c.Length) notOurs("its cross-reference table is not where its end says");
    c.LastXref = *last;

    std::uint64_t section = c.LastXref;
    // Sections are walked from newest to oldest through /Prev. Size, Root and Info come from the
    // newest trailer only, and Info is 0 when it is absent.
    for (int n = 0;; ++n) {
      if (n == kMostSections) notOurs("its cross-reference sections go round in a loop");
      const std::string trailer = readSection(section);
      if (n == 0) {
        const auto size = keyNumber(trailer, "/Size");
        const auto root = keyReference(trailer, "/Root");
        if (!size || *size < 2 || *size > 0x7ffffffe || !root) notOurs("its trailer names no catalog");
        c.Size = static_cast<int32_t>(*size);
        c.RootNumber = *root;
        c.InfoNumber = keyReference(trailer, "/Info").value_or(0);
      }
      const auto previous = keyNumber(trailer, "/Prev");
      if (!previous) break;
      if (*previous >= c.Length) notOurs("a cross-reference section points outside the file");
      section = *previous;
    }

    // The catalog and page tree are found through the offsets gathered from every section, with
    // newer entries taking precedence.
    const std::string catalog = object(c.RootNumber);
    const auto pages = keyReference(catalog, "/Pages");
    if (!pages) notOurs("its catalog has no page tree");
    c.PagesNumber = *pages;
    const std::string tree = object(c.PagesNumber);
    const auto count = keyNumber(tree, "/Count");
    const std::size_t kids = tree.find("/Kids");
    // The kids run from the first '[' after "/Kids" to the first ']' after that, so only a flat
    // list of references can be read.
    const std::size_t open = kids == std::string::npos ? kids : tree.find('[', kids);
    const std::size_t close = open == std::string::npos ? open : tree.find(']', open);
    if (!count || close == std::string::npos) notOurs("its page tree lists no pages");
    const std::string_view list(tree.data() + open + 1, close - open - 1);
    for (std::size_t p = skipSpace(list, 0); p < list.size(); p = skipSpace(list, p)) {
      const auto number = numberAt(list, p);
      p = skipSpace(list, p);
      const auto generation = numberAt(list, p);
      p = skipSpace(list, p);
      // Each kid must be "n g R" with n from 1 to Size - 1. The generation is required but its
      // value is not checked.
      if (!number || !generation || p >= list.size() || list[p] != 'R' || *number == 0 ||
          *number >= static_cast<std::uint64_t>(c.Size)) {
        notOurs("its page tree is not a list of pages");
      }
      ++p;
      c.Kids.push_back(static_cast<int32_t>(*number));
    }
    // /Count must equal the number of listed kids. A tree whose kids are intermediate nodes counts
    // more pages than kids and is refused.
    if (c.Kids.empty() || c.Kids.size() != *count) notOurs("its page tree does not count its pages");
    return c;
  }

 private:
  [[noreturn]] void notOurs(const std::string& why) const {
    throw PdfError("The file " + m_path + " cannot be continued: " + why + ".");
  }

  // Reads the cross-reference section at `at` (newer sections were read
  // first: their entries stand); gives its trailer's dictionary.
  std::string readSection(std::uint64_t at) {
    std::string text = m_file.read(at, kChunk);
    // Reads on until `needed` bytes are there, or the file ends.
    auto more = [&](std::uint64_t needed) {
      while (text.size() < needed) {
        const std::string next = m_file.read(at + text.size(), kChunk);
        if (next.empty()) return;
        text += next;
      }
    };
    // The section must begin with "xref" exactly at the offset that the trailer or startxref
    // gives.
    if (text.compare(0, 4, "xref") != 0) notOurs("its cross-reference table is not where its end says");
    std::size_t p = skipSpace(text, 4);
    while (true) {
      // Enough bytes are ensured for a subsection header "first count" or for the word "trailer".
      more(p + 64);
      if (text.compare(p, 7, "trailer") == 0) break;
      const auto first = numberAt(text, p);
      p = skipSpace(text, p);
      const auto count = numberAt(text, p);
      p = skipSpace(text, p);
      if (!first || !count || *first + *count > 0x7fffffff) notOurs("its cross-reference table cannot be read");
      // Each entry is 20 bytes, so a subsection of 3 entries needs 60 bytes after its header.
      more(p + *count * 20);
      if (text.size() < p + *count * 20) notOurs("its cross-reference table ends early");
      for (std::uint64_t k = 0; k < *count; ++k, p += 20) {
        std::size_t q = p;
        const auto offset = numberAt(text, q);
        // An entry like "0000000017 00000 n\r\n" must have exactly ten offset digits, and byte 17
        // must be 'n' (in use) or 'f' (free). Free entries are skipped.
        if (!offset || q != p + 10 || (text[p + 17] != 'n' && text[p + 17] != 'f')) {
          notOurs("its cross-reference table cannot be read");
        }
        const auto number = static_cast<int32_t>(*first + k);
        // emplace keeps the first offset stored for a number. Because newer sections are read
        // first, their entries win.
        if (text[p + 17] == 'n') m_offsets.emplace(number, *offset);  // a newer entry stays
      }
    }
    // The trailer dictionary must close with ">>" within about 4 KB after "trailer". The returned
    // text starts at "trailer" and ends at the first ">>".
    more(p + 7 + 4096);
    const std::size_t end = text.find(">>", p);
    if (end == std::string::npos) notOurs("its trailer cannot be read");
    return text.substr(p, end + 2 - p);
  }

  // The text of object `number`, from its number to "endobj".
  std::string object(int32_t number) {
    const auto found = m_offsets.find(number);
    // The object text grows in chunks until "endobj" appears. Its head must be "N 0 obj" exactly
    // at the recorded offset, and the result ends just before "endobj".
    if (found == m_offsets.end() || found->second >= m_file.size()) {
      notOurs("object " + std::to_string(number) + " is not in its cross-reference table");
    }
    std::string text;
    std::size_t end = std::string::npos;
    while (end == std::string::npos) {
      const std::string next = m_file.read(found->second + text.size(), kChunk);
      if (next.empty()) notOurs("object " + std::to_string(number) + " has no end");
      text += next;
      end = text.find("endobj");
    }
    const std::string head = std::to_string(number) + " 0 obj";
    if (text.compare(0, head.size(), head) != 0) {
      notOurs("object " + std::to_string(number) + " is not where its table says");
    }
    text.resize(end);
    return text;
  }

  std::string m_path;
  OpenFile m_file;
  // Object number to byte offset, for objects in use only.
  std::map<int32_t, std::uint64_t> m_offsets;
};

}  // namespace

// The reader and its file exist only for this call, so the file is closed before the continuation
// is returned.
PdfContinuation ReadContinuation(const std::string& path) { return Reader(path).read(); }

void CopyContinuedFile(const PdfContinuation& continuation, PdfOutput& out) {
  OpenFile file(continuation.Path);
  const std::uint64_t tailAt = continuation.Length > kTailBytes ? continuation.Length - kTailBytes : 0;
  // The file is reopened, and its length and last bytes are compared with those recorded when it
  // was read, so the copy matches the parsed offsets.
  if (file.size() != continuation.Length || file.read(tailAt, kTailBytes) != continuation.Tail) {
    throw PdfError("The file " + continuation.Path + " changed while its pages were being continued.");
  }
  // The file is copied byte for byte in chunks. An empty read before the recorded length means the
  // file has shrunk since the check.
  for (std::uint64_t at = 0; at < continuation.Length;) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, continuation.Length - at));
    const std::string chunk = file.read(at, length);
    if (chunk.empty()) {
      throw PdfError("The file " + continuation.Path + " changed while its pages were being continued.");
    }
    out.write(chunk);
    at += chunk.size();
  }
}

}  // namespace vellum
