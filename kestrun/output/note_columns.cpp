// The notes column and the case notes column of a cases report.
#include "kestrun/output/note_columns.h"

#include <algorithm>

#include "common/delphi_format.h"
#include "common/product_layouts.h"
#include "common/qc_file_structure.h"
#include "kestrun/output/lookup_records.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"

namespace kestrun::output {
namespace {

using vexo::common::padLeft;
using vexo::common::padRight;

using setup::sources::kClientSlot;
using setup::sources::kCaseSlot;
using setup::sources::kCaseDescriptionSlot;
constexpr int kNotesSlot = vexo::common::kSlotNotes;
constexpr int kNoteRangeWidth = 20;

// Notes file: client and case at 5-18, the text at 20-97. Case description
// file: the case key at 5-18, the line number at 19-20, the text from 21.
constexpr int kNoteTextAt = 20;
constexpr int kNoteTextLength = 78;
constexpr int kDescriptionLineAt = 19;
constexpr int kDescriptionTextAt = 21;

int recordLength(int kind) { return vexo::common::FileKindAt(kind).FixedRecordLength; }

// The cell of the first printed field `code`, or nothing.
const std::string* printedCell(const PrintContext& ctx, const char* code) {
  for (const setup::TVEXODat& field : ctx.Setup().RunFields) {
    if (field.Code == code && field.PrintColumn >= 1) return &ctx.RowBuffer.at(field.PrintColumn, std::max(field.PrintLine, 1));
  }
  return nullptr;
}

std::string codeOf(const std::string* cell) { return cell ? setup::Trimmed(setup::CopyOf(*cell, 1, 7)) : ""; }

// The loop's current record of a slot while the row is printed as read.
std::optional<std::string> loopRecord(const PrintContext& ctx, int slot) {
  if (ctx.RowsFromWorkFile) return std::nullopt;
  return CurrentRecord(ctx.Run, slot);
}

bool notesOfCase(const PrintContext& ctx, const NoteColumnState& notes) {
  if (notes.NotesOfCase) return *notes.NotesOfCase;
  if (!ctx.Run.Files.BtrIsOpen(kCaseSlot)) return false;
  auto structure = ctx.Run.Files.Structure(kCaseSlot);
  return structure && structure->GetFieldCount() > 0;
}

void clearColumn(PrintContext& ctx, int column) {
  const int last = std::min(kNotesLines, ctx.RowBuffer.lineCount() - 1);
  for (int line = 1; line <= last; ++line) ctx.RowBuffer.at(column, line).clear();
}

int lastNoteLine(const PrintContext& ctx) { return std::min(kNotesLines, ctx.RowBuffer.lineCount() - 1); }

// The first note against the notes field's range (its first 20 characters,
// text order, the bounds taken in the same 20 characters).
bool noteRangePasses(const PrintContext& ctx, const std::string& note) {
  const int slot = ctx.Setup().NotesRangeSlot;
  if (!ctx.Run.Comm.G01InRanges || slot < 0 || slot >= setup::kRangeSlotCount) return true;
  const setup::RangeSlot& range = ctx.Run.Comm.RangeSlots.at(static_cast<std::size_t>(slot));
  const std::string value = setup::FitLeft(note, kNoteRangeWidth);
  const std::string from = setup::FitLeft(range.FromText, kNoteRangeWidth);
  const std::string to = setup::FitLeft(range.ToText, kNoteRangeWidth);
  if (range.Kind == 'I') return from <= value && value <= to;
  if (range.Kind == 'E') return value < from || value > to;
  return true;
}

// The text of the record's note lines as one text: control bytes become
// blanks, runs of blanks one blank.
std::string collapsed(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char ch = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Opens the case file a second time, without layout, on `key`.
void openCaseLookup(setup::RunState& state, int key) {
  auto& files = state.Files;
  if (!files.BtrIsOpen(kCaseLookupSlot)) {
    files.BtrOpenFile(kCaseLookupSlot, platform::paths::join(state.Program.DataFolder, "YCase.qf"), 0);
  }
  files.BtrSetIndex(kCaseLookupSlot, key);
}

// The 14-character case key of the row (client code in 7, case suffix
// right-aligned in 7), or "" when the row does not tell the case.
std::string caseKeyOfRow(PrintContext& ctx) {
  const std::string* clientCell = printedCell(ctx, "A01");
  const std::string* suffixCell = printedCell(ctx, "B01");
  if (clientCell && suffixCell) return padRight(codeOf(clientCell), 7) + padLeft(codeOf(suffixCell), 7);
  if (auto record = loopRecord(ctx, kCaseSlot)) return Chars(*record, 5, 14);
  // A sorted row without both codes: the case by its printed suffix or
  // alternative id, found through a second handle on the case file.
  const std::string* altIdCell = printedCell(ctx, "B02");
  std::string key;
  int keyPath = 0;
  if (suffixCell && !codeOf(suffixCell).empty()) {
    keyPath = 2;
    key = padLeft(codeOf(suffixCell), 7);
  } else if (altIdCell && !setup::Trimmed(*altIdCell).empty()) {
    keyPath = 3;
    key = padRight(setup::Trimmed(setup::CopyOf(*altIdCell, 1, 20)), 20);
  } else {
    return "";
  }
  openCaseLookup(ctx.Run, keyPath);
  RecordWalk walk(ctx.Run, kCaseLookupSlot, recordLength(vexo::common::kKindCase), "YCase.qf");
  if (!walk.Find(key, 0)) return "";
  return walk.Bytes(5, 14);
}

}  // namespace

void OpenNotesFile(setup::RunState& state) {
  auto& files = state.Files;
  if (files.BtrIsOpen(kNotesSlot)) return;
  files.SetFileKindLayouts(&state.Layouts);
  const bool saved = files.BuildLayoutOnOpen;
  files.BuildLayoutOnOpen = false;
  try {
    files.BtrOpenFile(kNotesSlot, platform::paths::join(state.Program.DataFolder, "Note.qf") + ";NT", 0);
  } catch (...) {
    files.BuildLayoutOnOpen = saved;
    throw;
  }
  files.BuildLayoutOnOpen = saved;
  files.BtrSetIndex(kNotesSlot, 1);
}

void OpenCaseDescriptionFile(setup::RunState& state) {
  setup::OpenSourceFile(state, vexo::common::kProductCaseDescription);
}

bool LoadDelinquentNotes(PrintContext& ctx, NoteColumnState& notes) {
  const int column = ctx.Setup().NotesColumn;
  if (column < 1) return false;
  clearColumn(ctx, column);

  std::string client = codeOf(printedCell(ctx, "A01"));
  std::string suffix;
  if (client.empty()) {
    // The loop's own record tells the client when the code is not printed.
    if (auto record = loopRecord(ctx, notesOfCase(ctx, notes) ? kCaseSlot : kClientSlot)) {
      client = setup::Trimmed(Chars(*record, 5, 7));
    }
  }
  if (notesOfCase(ctx, notes)) {
    if (const std::string* cell = printedCell(ctx, "B01")) {
      suffix = codeOf(cell);
    } else if (auto record = loopRecord(ctx, kCaseSlot)) {
      suffix = setup::Trimmed(Chars(*record, 12, 7));
    }
    // A sorted row without a case column cannot tell its case: the notes of
    // the client are shown, never those of another case.
  }
  const std::string key = padRight(client, 7) + padRight(suffix, 7) + "0";

  OpenNotesFile(ctx.Run);
  RecordWalk walk(ctx.Run, kNotesSlot, recordLength(vexo::common::kKindNotes), "Note.qf");
  const bool exporting = ctx.Run.Line.DelimitedExport;
  const int lastLine = lastNoteLine(ctx);
  int line = 0;
  bool first = true;
  // Every note of the key, from its first sequence on.
  for (bool found = walk.Find(key, 3); found; found = walk.Next()) {
    if (walk.Bytes(5, 14) != key.substr(0, 14)) break;
    const std::string note = setup::TrimmedRight(walk.Bytes(kNoteTextAt, kNoteTextLength));
    if (setup::Trimmed(note).empty()) continue;
    if (first) {
      if (!noteRangePasses(ctx, note)) return true;
      first = false;
    }
    if (exporting) {
      std::string& cell = ctx.RowBuffer.at(column, 1);
      cell = line == 0 ? note : cell + "; " + note;
      line = 1;
    } else if (line < lastLine) {
      ctx.RowBuffer.at(column, ++line) = note;
    } else {
      break;  // the column holds 36 notes
    }
  }
  return false;
}

bool LoadCaseNotes(PrintContext& ctx, NoteColumnState& /*notes*/) {
  const int column = ctx.Setup().CaseDescriptionColumn;
  if (column < 1) return false;
  clearColumn(ctx, column);
  bool reject = ctx.Run.Comm.H01InRanges;

  const std::string caseKey = caseKeyOfRow(ctx);
  if (setup::Trimmed(caseKey).empty()) return reject;
  OpenCaseDescriptionFile(ctx.Run);
  RecordWalk walk(ctx.Run, kCaseDescriptionSlot, recordLength(vexo::common::kKindCaseDescription), "Cdesc.qf");
  std::string text;
  for (bool found = walk.Find(caseKey + "31", 3); found; found = walk.Next()) {
    if (walk.Bytes(5, 14) != caseKey) break;
    if (walk.Bytes(kDescriptionLineAt, 2) >= "99") break;
    const int length = static_cast<int>(walk.Record().size()) - kDescriptionTextAt + 1;
    if (length > 0) text += walk.Bytes(kDescriptionTextAt, length);
  }
  text = collapsed(text);
  if (text.empty()) return reject;
  reject = false;
  if (ctx.Run.Line.DelimitedExport) {
    ctx.RowBuffer.at(column, 1) = text;
  } else {
    WrapNoteText(ctx, text, column, 1, lastNoteLine(ctx));
  }
  return reject;
}

void WrapNoteText(PrintContext& ctx, const std::string& text, int column, int first, int count) {
  const std::size_t width = static_cast<std::size_t>(std::max(ctx.ColumnWidth(column) - 1, 1));
  std::size_t p = 0;
  for (int line = first; line < first + count; ++line) {
    std::string& cell = ctx.RowBuffer.at(column, line);
    while (p < text.size() && text[p] == ' ') ++p;
    const std::string piece = text.substr(std::min(p, text.size()), width);
    if (piece.empty()) {
      cell.clear();
    } else if (piece.size() < width) {
      cell = piece;
      p += piece.size();
    } else {
      const auto blank = piece.find_last_of(' ');
      if (blank == std::string::npos || blank == 0) {
        cell = piece;
        p += piece.size();
      } else {
        cell = piece.substr(0, blank);
        p += blank + 1;
      }
    }
  }
  // What does not fit joins the last line, as far as that line holds it.
  while (p < text.size() && text[p] == ' ') ++p;
  if (p < text.size() && count > 0) {
    std::string& last = ctx.RowBuffer.at(column, first + count - 1);
    last = (last + " " + text.substr(p, width)).substr(0, width);
  }
}

}  // namespace kestrun::output
