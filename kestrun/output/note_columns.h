// The two many-line text columns of a cases report, which the print engine
// fills before it prints a record: the delinquent account notes (G01, Note.qf)
// and the case notes (H01, lines 31-98 of the case's description in Cdesc.qf).
#pragma once

#include <optional>
#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// Slot of the second handle on the case file, which finds a case by a
// printed suffix or alternative id while the loop walks the first.
inline constexpr int kCaseLookupSlot = 248;

struct NoteColumnState {
  // NotesOfCase: the notes key includes the case (a case loop); a client
  // loop reads the client's own notes. Set by the record loop; when nobody
  // set it, a run whose case file is open with fields counts as a case loop
  // (the loop the run control starts then).
  std::optional<bool> NotesOfCase;
};

// Opens the notes file in its slot (19) on key 1 unless it is open, and the
// case description file (product file 5); the run control calls them before
// a cases report that prints the notes or the case notes. A file that cannot
// be opened raises from the record layer.
void OpenNotesFile(setup::RunState& state);
void OpenCaseDescriptionFile(setup::RunState& state);

// LoadDelinquentNotes: fills the notes column (lines 1-36) with the notes of
// the row's client, or client and case, in sequence order: one note a line
// in a printed report (notes beyond the 36th are left out), all notes joined
// on line 1 with "; " in a delimited export. True rejects the record: the
// first note fails the notes field's include or exclude range.
bool LoadDelinquentNotes(PrintContext& ctx, NoteColumnState& notes);

// LoadCaseNotes: fills the case notes column with the case's note lines,
// word-wrapped over lines 1-36 (on line 1 whole in a delimited export). True
// rejects the record: the case notes field is a range field and the case
// has no notes.
bool LoadCaseNotes(PrintContext& ctx, NoteColumnState& notes);

// The memo wrapper: spreads `text` over lines first..first+count-1 of the
// column, pieces of at most width - 1 characters broken after their last
// blank; what does not fit is appended to the last line and cut there.
void WrapNoteText(PrintContext& ctx, const std::string& text, int column, int first, int count);

}  // namespace kestrun::output
