// BtrCreateFile of the record-file layer: key segments checked and turned into
// the engine's create layout.
#include <exception>

#include "common/btr_file_layer.h"
#include "platform/ui/ui.h"

namespace vexo::common {

namespace re = platform::recordengine;

namespace {

constexpr int kMaxSegments = 50;
constexpr int kMaxRecordLength = 3000;
constexpr char kKeyOnlyRequest[] = "KeyOnly";

}  // namespace

bool BtrFileLayer::createFile(const std::string& path, int recordLength, const std::vector<BtrKeySegment>& input,
                              bool failIfExists, std::string& errorText, std::size_t maxLength, bool workFile) {
  // Only the processor's layer asks for key-only files, by this text on entry.
  const bool keyOnly = m_variant == Variant::Processor && errorText == kKeyOnlyRequest;
  errorText.clear();
  auto fail = [&](const std::string& text) {
    errorText = text.substr(0, maxLength);
    return false;
  };

  if (input.size() > static_cast<std::size_t>(kMaxSegments)) {
    return fail("Number of key segments exceeds 50.  This is not allowed.");
  }
  if (!m_loaded) {
    std::string loadError;
    if (!BtrLoadDll(loadError, maxLength)) return fail(loadError);
  }
  if (recordLength > kMaxRecordLength) return fail("Record length exceeds maximum of 3000");

  std::vector<BtrKeySegment> segments = input;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    BtrKeySegment& s = segments[i];
    const std::string index = std::to_string(i + 1);
    if (s.Length == 0) return fail("Zero key length is invalid!");
    if (i == 0) {
      if (m_variant == Variant::Processor && s.KeyNumber == 255) {
        // Key number 255 stands for a key 0 that is not an autoincrement key.
        s.KeyNumber = 0;
        s.AutoIncrement = false;
      } else {
        if (!s.AutoIncrement) return fail("First key (key 0) must be autoincrement");
        s.Length = 4;
        if (segments.size() > 1 && segments[1].KeyNumber == s.KeyNumber) {
          return fail("AutoIncrement key may not have segments.");
        }
      }
    }
    if (s.Position == 0) {
      return fail("Invalid specification for keys. One or more segments undefined.\r(Key position for key " + index +
                  " is less than or equal to zero.)" + "\r\r" + "The file will not be created.");
    }
    if (i > 0 && s.KeyNumber == segments[i - 1].KeyNumber) {
      // Continues the key before: its duplicates and modifiable settings hold.
      s.Duplicates = segments[i - 1].Duplicates;
      s.Modifiable = segments[i - 1].Modifiable;
    }
  }
  if (segments.empty()) return fail("Unspecified error interpreting key specifications");

  re::FileSpec spec;
  spec.recordLength = static_cast<std::uint16_t>(recordLength < 0 ? 0 : recordLength);
  spec.pageSize = 4096;
  spec.fileFlags = static_cast<std::uint16_t>((keyOnly ? re::kFileFlagKeyOnly : 0) |
                                              (workFile ? re::kFileFlagWorkFile : 0));
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const BtrKeySegment& s = segments[i];
    const std::string index = std::to_string(i + 1);
    if (static_cast<int>(s.Position) + s.Length > recordLength + 1) {
      return fail("Key segment " + index + " does not fit within record length");
    }
    if (s.AutoIncrement && i > 0) return fail("Only the first key (key 0) may be autoincrement.");
    re::KeySegmentSpec k;
    k.position = s.Position;
    k.length = s.Length;
    k.type = s.AutoIncrement ? re::kKeyTypeAutoIncrement : re::kKeyTypeString;
    k.flags = re::kKeyFlagExtendedType;
    if (!s.AutoIncrement) {
      if (s.Duplicates) k.flags |= re::kKeyFlagDuplicates;
      if (s.Modifiable) k.flags |= re::kKeyFlagModifiable;
      if (i + 1 < segments.size() && segments[i + 1].KeyNumber == s.KeyNumber) k.flags |= re::kKeyFlagSegmented;
    }
    spec.segments.push_back(k);
  }

  try {
    std::string bytes = re::encodeSpec(spec);
    std::string name = path;
    name.push_back('\0');
    std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    // A file another process holds (or, on a server, the catalog another
    // process is changing) is waited for as every write waits for it.
    const int status = RetryWhileFileLocked(
        [&] {
          re::PositionBlock block;
          block.settings = m_settings.Engine;
          std::uint32_t given = length;
          return re::btrv(re::kOpCreate, block, bytes.data(), given, name.data(),
                          static_cast<std::uint32_t>(name.size()), failIfExists ? 255 : 0);
        },
        path, m_settings);
    errorText = BtrStatusText(status).substr(0, maxLength);
    return status == re::status::kOk;
  } catch (const std::exception& e) {
    // The manager's layer words it with an opening parenthesis of its own.
    const char* opening = m_variant == Variant::Processor ? "" : "(";
    platform::ui::showError(opening + std::string("DLL call error.  Unable to create file.\r") + errorText + "\r" +
                            e.what());
    return false;
  }
}

}  // namespace vexo::common
