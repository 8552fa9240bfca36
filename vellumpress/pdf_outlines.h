// The outline (bookmark) tree: items kept in the order added, linked to
// their parent and siblings by position. Items get their object numbers only
// when the document is written, right after every number handed out before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

class TPDFDoc;

// The most children one item can hold.
inline constexpr int32_t kMaxOutlineChildren = 32771;

// One item. Links are 0-based positions in the list, except `ParentItem`,
// which is the parent's 1-based number.
struct TOutlineObj {
  int32_t ObjectNumber = 0;  // given when written
  int32_t DestinationPage = 0;
  int32_t DestinationZoom = 0;  // per cent; below 1 keeps the viewer's zoom
  double DestinationX = 0;      // user units from the top left; 0 keeps the viewer's
  double DestinationY = 0;
  std::string Title;  // Windows-1252
  int32_t Number = 0;
  std::vector<int32_t> Children;
  int32_t ChildCount = 0;
  int32_t ParentItem = 0;
  int32_t FirstChild = 0;
  int32_t LastChild = 0;
  int32_t PrevIndex = 0;
  int32_t NextIndex = 0;
  bool IsTopLevel = false;
  bool HasChildren = false;
  bool IsFirst = false;
  bool IsLast = false;
};

class TOutlinesObj {
 public:
  int32_t ObjectNumber = 3;
  int32_t LastTopLevel = 0;
  std::vector<TOutlineObj> Items;

  // Adds an item under the item numbered `parentNode` (1-based), or at the
  // top level when `parentNode` is -1, below -1 or names no item yet.
  // Returns the number of items, which is the new item's number. PdfError
  // (nothing added) when `parentNode` is 0 or the parent is full.
  int32_t Add(int32_t destinationPage, int32_t destinationZoom, int32_t destinationX,
              int32_t destinationY, const std::string& title, int32_t parentNode);

  int32_t count() const { return static_cast<int32_t>(Items.size()); }
  int32_t topLevelCount() const;
  void clear();

  // ---- Writing ----
  // Gives item i the object number first + i.
  void numberItems(int32_t first);
  // The root's object text (object 3).
  std::string rootText() const;
  // Item `position`'s object text. A destination page outside the document
  // is brought to its nearest page first (and stored so).
  std::string PDF_Binary(std::size_t position, TPDFDoc& doc);
};

}  // namespace vellum
