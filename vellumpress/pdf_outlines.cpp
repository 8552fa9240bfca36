// The outline tree: adding items and their object texts.
#include "vellumpress/pdf_outlines.h"

#include <algorithm>

#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_format.h"

namespace vellum {

namespace {

// Room for one more element, made before anything changes, so that adding
// an item either happens whole or not at all.
template <typename T>
void roomForOne(std::vector<T>& v) {
  // Growth runs from 0 to 8, then from 8 to 24.
  if (v.size() == v.capacity()) v.reserve(v.size() * 2 + 8);
}

// Writes "key N 0 R", an indirect reference with generation 0.
void reference(std::string& t, const char* key, int32_t number) {
  t += key;
  appendInt(t, number);
  t += " 0 R\r\n";
}

}  // namespace

int32_t TOutlinesObj::Add(int32_t destinationPage, int32_t destinationZoom, int32_t destinationX,
                          int32_t destinationY, const std::string& title, int32_t parentNode) {
  if (parentNode == 0) {
    // Numbers below -1 or above the count become top-level items, but 0 is refused outright.
    throw PdfError("The parent outline item 0 does not exist: outline items are numbered from 1.");
  }
  const int32_t k = count();
  // For example, with 3 items a parentNode of 3 makes a child of the third item, while 4 makes a
  // top-level item.
  const bool child = parentNode >= 1 && parentNode <= k;
  if (child && Items.at(static_cast<std::size_t>(parentNode - 1)).ChildCount >= kMaxOutlineChildren) {
    throw PdfError("The outline item " + std::to_string(parentNode) + " already has " +
                   std::to_string(kMaxOutlineChildren) + " items under it, the most it can hold.");
  }
  // Both vectors get room before any link changes, so the push_backs further down cannot fail
  // halfway through the relinking.
  roomForOne(Items);
  if (child) roomForOne(Items.at(static_cast<std::size_t>(parentNode - 1)).Children);
  TOutlineObj item;
  item.DestinationPage = destinationPage;
  item.DestinationZoom = destinationZoom;
  item.DestinationX = destinationX;
  item.DestinationY = destinationY;
  item.Title = title;
  item.Number = k + 1;
  item.IsLast = true;
  if (child) {
    TOutlineObj& parent = Items.at(static_cast<std::size_t>(parentNode - 1));
    if (parent.HasChildren) {
      item.PrevIndex = parent.LastChild;
      TOutlineObj& previous = Items.at(static_cast<std::size_t>(parent.LastChild));
      // k is the position the new item takes once it is appended.
      previous.NextIndex = k;
      previous.IsLast = false;
    } else {
      item.IsFirst = true;
      parent.FirstChild = k;
    }
    parent.HasChildren = true;
    // ParentItem is stored 1-based; FirstChild, LastChild and the sibling links are 0-based
    // positions.
    item.ParentItem = parentNode;
    parent.LastChild = k;
    ++parent.ChildCount;
    parent.Children.push_back(k);
  } else {
    item.IsTopLevel = true;
    // The first item is always top level, because with no items no parentNode can name one. This
    // keeps LastTopLevel valid whenever k > 0.
    if (k == 0) {
      item.IsFirst = true;
    } else {
      TOutlineObj& previous = Items.at(static_cast<std::size_t>(LastTopLevel));
      previous.NextIndex = k;
      previous.IsLast = false;
      item.PrevIndex = LastTopLevel;
    }
    LastTopLevel = k;
  }
  Items.push_back(std::move(item));
  // The count after the append is k + 1, the new item's number.
  return count();
}

int32_t TOutlinesObj::topLevelCount() const {
  return static_cast<int32_t>(
      std::count_if(Items.begin(), Items.end(), [](const TOutlineObj& i) { return i.IsTopLevel; }));
}

void TOutlinesObj::clear() {
  Items.clear();
  Items.shrink_to_fit();
  // With LastTopLevel reset, the next Add starts a fresh first item.
  LastTopLevel = 0;
}

void TOutlinesObj::numberItems(int32_t first) {
  // For example, first = 10 with three items gives 10, 11 and 12. rootText and PDF_Binary read
  // these numbers, so this must run before them.
  for (std::size_t i = 0; i < Items.size(); ++i) Items[i].ObjectNumber = first + static_cast<int32_t>(i);
}

std::string TOutlinesObj::rootText() const {
  std::string t;
  appendInt(t, ObjectNumber);
  t += " 0 obj\r\n<<\r\n/Type /Outlines\r\n";
  if (!Items.empty()) {
    t += "/Count ";
    appendInt(t, topLevelCount());
    t += kCRLF;
    // /First is Items.front(), which is always top level. An empty tree gets neither /Count nor
    // /First nor /Last.
    reference(t, "/First ", Items.front().ObjectNumber);
    reference(t, "/Last ", Items.at(static_cast<std::size_t>(LastTopLevel)).ObjectNumber);
  }
  t += ">>\r\nendobj\r\n";
  return t;
}

std::string TOutlinesObj::PDF_Binary(std::size_t position, TPDFDoc& doc) {
  TOutlineObj& item = Items.at(position);
  auto numberAt = [this](int32_t index) {
    return Items.at(static_cast<std::size_t>(index)).ObjectNumber;
  };
  std::string t;
  appendInt(t, item.ObjectNumber);
  t += " 0 obj\r\n<<\r\n";
  // Top-level items point to the root object, and the others point to their parent's item at
  // ParentItem - 1.
  reference(t, "/Parent ", item.IsTopLevel ? ObjectNumber : numberAt(item.ParentItem - 1));
  if (item.HasChildren) {
    reference(t, "/First ", numberAt(item.FirstChild));
    reference(t, "/Last ", numberAt(item.LastChild));
    // The negative count makes the item start closed in a viewer.
    t += "/Count -";
    appendInt(t, item.ChildCount);
    t += kCRLF;
  }
  // Ends of a sibling chain leave out /Next or /Prev.
  if (!item.IsLast) reference(t, "/Next ", numberAt(item.NextIndex));
  if (!item.IsFirst) reference(t, "/Prev ", numberAt(item.PrevIndex));
  // A page the document does not have becomes its nearest one.
  item.DestinationPage = std::clamp(item.DestinationPage, 1, doc.pageCount());
  const TPage& page = doc.page(item.DestinationPage);
  const double f = doc.UnitFactor;
  t += "/Dest [";
  appendInt(t, page.ObjectNumber);
  t += " 0 R /XYZ ";
  // A coordinate of 0 writes null, which keeps the viewer's current position.
  if (item.DestinationX == 0) {
    t += "null ";
  } else {
    appendNumber(t, f * item.DestinationX, 0, 2);
    t.push_back(' ');
  }
  if (item.DestinationY == 0) {
    t += "null ";
  } else {
    // The vertical value is flipped: a page Height of 842 with f = 1 and Y = 100 gives 742.
    appendNumber(t, page.Height - f * item.DestinationY, 0, 2);
    t.push_back(' ');
  }
  if (item.DestinationZoom < 1) {
    t += "null";
  } else {
    // The zoom turns from per cent into a factor, so 150 becomes 1.50.
    appendNumber(t, item.DestinationZoom / 100.0, 2, 2);
  }
  t += "]\r\n/Title ";
  appendTextString(t, item.Title);
  t += "\r\n>>\r\nendobj\r\n";
  return t;
}

}  // namespace vellum
