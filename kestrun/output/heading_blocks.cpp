// The Sorts and Ranges blocks of the report heading.
#include "kestrun/output/heading_blocks.h"

#include <algorithm>

#include "common/file_date.h"
#include "kestrun/setup/text_lookups.h"

namespace kestrun::output {
namespace {

// Returns the text between its first and last non-blank characters, or "" when the text is empty
// or all blanks; only spaces count as blanks.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The search resumes just past the inserted text, so a replacement that contains `from` is never
// matched again and the loop always ends.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Two-line captions of the designer joined again.
void joinCaptionLines(std::string& text) {
  replaceAll(text, "coordinat- ing", "coordinating");
  replaceAll(text, "coll- ection", "collection");
}

// A slot counts as used when it has a caption or a field index of 0 or more; callers stop at the
// first unused slot, so any slots after it are never read.
bool slotUsed(const setup::SortSlot& slot) { return !(slot.Caption.empty() && slot.FieldIndex < 0); }

// The caption a slot shows (a calculated column's is its field's name).
std::string slotCaption(const PrintContext& ctx, const setup::SortSlot& slot) {
  // A "z" caption marks a calculated column, and its FieldIndex is then 1-based into Calc.Fields:
  // index 1 names field 0; an index of 0 or past the end gives "".
  if (slot.Caption == "z") {
    const auto& fields = ctx.Run.Calc.Fields;
    if (slot.FieldIndex >= 1 && static_cast<std::size_t>(slot.FieldIndex) <= fields.size()) {
      return fields.at(static_cast<std::size_t>(slot.FieldIndex - 1)).Name;
    }
    return "";
  }
  return slot.Caption;
}

// Accepts only one to three decimal digits, with blanks around them allowed: " 12 " gives
// RunFields[12], while "", "-1", "1a" and "1234" give nullptr, as does any index of kRunFieldCount
// or more. The length check keeps stoi within range.
const setup::TVEXODat* entryOf(const PrintContext& ctx, const std::string& indexText) {
  const std::string text = trimmed(indexText);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3) return nullptr;
  const int index = std::stoi(text);
  if (index < 0 || index >= setup::kRunFieldCount) return nullptr;
  return &ctx.Setup().RunFields.at(static_cast<std::size_t>(index));
}

// Date and time limits are shown in the run's display format. Any other kind, or no field at all,
// returns the value exactly as passed.
std::string limitText(const PrintContext& ctx, const setup::TVEXODat* field, const std::string& value) {
  if (field && field->ValueKind == setup::kValueDate) {
    return vexo::common::FileDateToDisplay4(trimmed(value), true, ctx.Run.Format);
  }
  if (field && field->ValueKind == setup::kValueTime) {
    return trimmed(setup::FormatTimeValue(trimmed(value), ctx.Run.Format));
  }
  return value;
}

// The captions of the case description fields in full.
void expandDescriptionCaption(std::string& caption) {
  for (int n = 1; n <= 20; ++n) {
    if (caption == std::to_string(n) + " data") caption = "Case Description Line " + std::to_string(n);
    if (caption == std::to_string(n) + " caption") caption = "Case Description Caption " + std::to_string(n);
  }
}

// An all-blank term prints no line. Any other term prints in quotes, untrimmed, after 11 blanks.
void printTerm(PrintContext& ctx, const std::string& term, PageCursor& cursor) {
  if (!trimmed(term).empty()) EmitLine(ctx, cursor, std::string(11, ' ') + "\"" + term + "\"", 0);
}

}  // namespace

// The letters are case-sensitive: 'M' subtotals by month, while 'm' also hides detail. Any other
// letter leaves `text` empty, so the caller appends nothing.
void BreakCodeText(const setup::SortSlot& slot, std::string& text) {
  switch (slot.BreakLetter) {
    case 'S': text = "(Subtotal)"; break;
    case 'O': text = "(Subtotal only)"; break;
    case 'P': text = "(Paginate)"; break;
    case 'M': text = "(Subtotal by month)"; break;
    case 'Q': text = "(Subtotal by quarter)"; break;
    case 'Y': text = "(Subtotal by year)"; break;
    case 'o': text = "(Paginate by month)"; break;
    case 'u': text = "(Paginate by quarter)"; break;
    case 'e': text = "(Paginate by year)"; break;
    case 'm': text = "(Subtotal by month, hide detail)"; break;
    case 'q': text = "(Subtotal by quarter, hide detail)"; break;
    case 'y': text = "(Subtotal by year, hide detail)"; break;
    case 'n': text = "(Paginate by month, hide detail)"; break;
    case 'a': text = "(Paginate by quarter, hide detail)"; break;
    case 'r': text = "(Paginate by year, hide detail)"; break;
    default: text.clear(); break;
  }
}

void RenumberColumn(const PrintContext& ctx, std::string& text) {
  const std::string marker = "(column ";
  const auto at = text.find(marker);
  if (at == std::string::npos) return;
  const std::size_t digits = at + marker.size();
  std::string number;
  if (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
    number += text[digits];
    if (digits + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[digits + 1]))) number += text[digits + 1];
  }
  if (number.empty()) return;
  if (number.size() == 1 && (digits + 1 >= text.size() || text[digits + 1] != ')')) return;
  const int n = std::stoi(number);
  int hidden = 0;
  for (int column = 1; column <= std::min(n, setup::kColumnCount); ++column) {
    if (ctx.HiddenColumn(column)) ++hidden;
  }
  const int m = n - hidden;
  if (m != n) text.replace(at, marker.size() + number.size(), marker + std::to_string(m));
}

// The caption is padded to `width` before the break kind is appended. While the line is longer
// than LineWidth, the first run of three blanks is removed. The loop stops once no such run
// remains, even if the line is still too long.
void FormatSortLine(const PrintContext& ctx, std::string& text, const setup::SortSlot& slot, int width) {
  joinCaptionLines(text);
  if (static_cast<int>(text.size()) < width) text.resize(static_cast<std::size_t>(width), ' ');
  std::string kind;
  BreakCodeText(slot, kind);
  text += kind;
  while (static_cast<int>(text.size()) > ctx.Layout.LineWidth) {
    const auto run = text.find("   ");
    if (run == std::string::npos) break;
    text.erase(run, 3);
  }
}

// The first pass counts the used slots and finds the widest caption. An amount field's " (column
// n) " is appended to the slot's stored caption itself, so it is already present when the second
// pass reads the caption.
void PrintSortsBlock(PrintContext& ctx, PageCursor& cursor) {
  setup::ReportSetup& s = ctx.Setup();
  std::size_t count = 0;
  int width = 0;
  for (setup::SortSlot& slot : s.SortSlots) {
    if (!slotUsed(slot)) break;
    ++count;
    if (slot.Caption != "z" && slot.FieldIndex >= 0 && slot.FieldIndex < setup::kRunFieldCount) {
      const setup::TVEXODat& field = s.RunFields.at(static_cast<std::size_t>(slot.FieldIndex));
      if (field.ValueKind == setup::kValueAmount) {
        slot.Caption += " (column " + std::to_string(field.PrintColumn) + ") ";
        RenumberColumn(ctx, slot.Caption);
      }
    }
    width = std::max(width, static_cast<int>(slotCaption(ctx, slot).size()));
  }
  // The three added blanks keep at least that much space between the widest caption and its break
  // kind, before any shortening by FormatSortLine.
  width += 3;
  for (std::size_t i = 0; i < count; ++i) {
    const setup::SortSlot& slot = s.SortSlots.at(i);
    std::string text = slotCaption(ctx, slot);
    FormatSortLine(ctx, text, slot, width);
    // The "Sorts:" label appears only on the first line; later slots are indented with blanks
    // instead.
    EmitLine(ctx, cursor, (i == 0 ? std::string("   Sorts:  ") : std::string(10, ' ')) + text, 0);
  }
  if (count > 0) EmitLine(ctx, cursor, "", 0);
}

// Range slots are read up to the first empty code. The "Ranges:" heading prints once, before the
// first slot. A "Notes" caption becomes Kind 'Y', which is not 'I', so it prints "Exclude matters
// without notes".
void PrintRangesBlock(PrintContext& ctx, PageCursor& cursor) {
  setup::CommFileResults& comm = ctx.Run.Comm;
  const setup::ReportSetup& s = ctx.Setup();
  bool any = false;
  for (setup::RangeSlot& range : comm.RangeSlots) {
    if (range.Code.empty()) break;
    if (!any) EmitLine(ctx, cursor, "   Ranges:", 0);
    any = true;
    if (range.Caption == "Notes") {
      range.Caption = "Case Notes";
      range.Kind = 'Y';
    }
    joinCaptionLines(range.Caption);
    expandDescriptionCaption(range.Caption);
    // A code starting with 'z' has no run field, so its limits print exactly as given.
    const setup::TVEXODat* field = range.Code[0] == 'z' ? nullptr : entryOf(ctx, range.FieldIndexText);
    std::string from = trimmed(range.FromText);
    if (from.empty()) from = "<blank>";
    const std::string prefix = (range.Kind == 'I') ? "      Include " : "      Exclude ";
    const std::string caption = trimmed(range.Caption);
    if (range.Kind == 'Y') {
      EmitLine(ctx, cursor, prefix + "matters without notes ", 0);
      continue;
    }
    // With "mult", each stored pair prints on its own line. Later lines are indented by
    // caption.size() + 17 blanks: 14 for the prefix, plus two quotes and a blank. This puts their
    // "from" under the first line's. With no pairs, only the quoted caption prints.
    const bool multiValue = from == "mult" && s.MultiValueEntry >= 0;
    if (multiValue) {
      bool first = true;
      for (const auto& [pairFrom, pairTo] : s.MultiValuePairs) {
        if (first) {
          EmitLine(ctx, cursor, prefix + "\"" + caption + "\" from " + trimmed(pairFrom) + " to " + trimmed(pairTo), 0);
          first = false;
        } else {
          EmitLine(ctx, cursor,
                   std::string(caption.size() + 17, ' ') + "from " + trimmed(pairFrom) + " to " + trimmed(pairTo), 0);
        }
      }
      if (first) EmitLine(ctx, cursor, prefix + "\"" + caption + "\"", 0);
      continue;
    }
    std::string line = prefix + "\"" + caption + "\" from " + limitText(ctx, field, from) + " to " +
                       limitText(ctx, field, trimmed(range.ToText));
    // For a numeric caption ending in a column reference, the closing quote is moved in front of
    // it: "Fees (column 4)" from ... becomes "Fees" (column 4) from .... The two replacements are
    // 9 and 7 characters long, and the column number is then renumbered.
    const bool numeric = range.Code[0] == 'z' || (field && field->RangeDataLetter == 'N');
    if (numeric && caption.find(" (column ") != std::string::npos && caption.back() == ')') {
      // The column reference stands outside the quoted caption.
      const auto reference = line.find(" (column ");
      line.replace(reference, 9, "\" (column ");
      const auto close = line.find(")\" from");
      if (close != std::string::npos) line.replace(close, 7, ") from");
      RenumberColumn(ctx, line);
    }
    EmitLine(ctx, cursor, line, 0);
  }
  if (any) EmitLine(ctx, cursor, "", 0);

  // Only revenue-allocation reports print the billing and work range lines, and each prints only
  // when it is not blank.
  if (ctx.Family() == ReportFamily::RevenueAllocation) {
    for (const std::string* text : {&ctx.BillingRangeLine, &ctx.WorkRangeLine}) {
      if (!trimmed(*text).empty()) EmitLine(ctx, cursor, *text, 1);
    }
  }

  const setup::TermFilters& terms = ctx.Run.Terms;
  // The heading is singular when either term is blank. Otherwise it is EITHER for kModeEither and
  // BOTH for any other mode.
  if (terms.GlobalTermFilter) {
    const setup::TermFilter& filter = terms.Global;
    std::string heading;
    if (trimmed(filter.Term1).empty() || trimmed(filter.Term2).empty()) {
      heading = "   Only include transactions whose description includes the following term:";
    } else if (filter.Mode == setup::kModeEither) {
      heading = "   Only include transactions whose description include EITHER of the following terms:";
    } else {
      heading = "   Only include transactions whose description include BOTH of the following terms:";
    }
    EmitLine(ctx, cursor, heading, 0);
    printTerm(ctx, filter.Term1, cursor);
    printTerm(ctx, filter.Term2, cursor);
  }
  // The field filters are read up to the first Key below 1. Each filter names description line Key
  // and prints its non-blank terms after its heading.
  if (terms.FieldTermFilter) {
    for (const setup::TermFilter& filter : terms.FieldFilters) {
      if (filter.Key < 1) break;
      const std::string lead = "   Only show transactions from cases whose description line " + std::to_string(filter.Key);
      if (filter.Term2.empty()) {
        EmitLine(ctx, cursor, lead + "  includes the following term:", 0);
      } else if (filter.Mode == setup::kModeEither) {
        EmitLine(ctx, cursor, lead + "  includes EITHER of the following terms:", 0);
      } else if (filter.Mode == setup::kModeBoth) {
        EmitLine(ctx, cursor, lead + "  includes BOTH of the following terms:", 0);
      }
      printTerm(ctx, filter.Term1, cursor);
      printTerm(ctx, filter.Term2, cursor);
    }
  }
}

}  // namespace kestrun::output
