// The progress line's text for the record a loop is at: its key with what
// each part of it is ("Client 7186, case 28473"), not bare numbers.
#pragma once

#include <string>
#include <string_view>

namespace kestrun::families {

// What a loop's key holds, by the key path it walks.
enum class ProgressKey {
  Client,         // client code (7)
  ClientAndCase,  // client code (7) and case suffix (7)
  Case,           // case suffix (7)
  AlternateId,    // the case's alternate id
  Employee,       // employee code (4)
  Invoice,        // invoice number (8)
  Attorney,       // docket attorney (4)
};

// `key` is the record's key as it stands in the record (fixed width, padded
// with blanks); each part is named and trimmed.
std::string ProgressText(ProgressKey kind, const std::string& key);
// The same, written over `text`: a loop keeps one and reuses its storage.
void ProgressTextInto(std::string& text, ProgressKey kind, std::string_view key);

}  // namespace kestrun::families
