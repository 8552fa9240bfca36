// The notes column (G01) and the case notes column (H01): the notes of a
// client or a case one per line, the notes field's range on the first note,
// the joined form of a data export, the case notes lines 31-98 wrapped over
// the column, and the case found by its printed code for a sorted row.
#include "kestrun/output/note_columns.h"

#include <gtest/gtest.h>

#include "kestrun/output/record_extras.h"
#include "tests/kestrun/output/extras_fixture.h"

namespace kestrun::output::testing {
namespace {

// These are RowBuffer column numbers. SetUp makes them the notes and case notes columns, and
// columns 1 and 2 hold the client and the case.
constexpr int kNotes = 3;      // the notes column
constexpr int kCaseNotes = 4;  // the case notes column

// Builds a Note.qf record. An empty case code makes it a client-level note, and the one-character
// sequence gives the notes their order.
Fill note(const std::string& client, const std::string& caseCode, char sequence, const std::string& text) {
  return [=](Record& r) {
    r.Text("ClientCode", client).Text("CaseCode", caseCode).Text("Sequence", std::string(1, sequence));
    r.Text("NoteText", text);
  };
}

// Builds a Cdesc.qf record. The row carries the suffix as seven characters, right-aligned, so "7"
// is stored the same way.
Fill descriptionLine(const std::string& client, const std::string& suffix, const std::string& line,
                     const std::string& text) {
  return [=](Record& r) {
    r.Text("ClientCode", client).RightText("CaseSuffix", suffix).Text("LineNumber", line).Text("DescLine", text);
  };
}

class NoteColumns : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFolderAsDataFolder(r);
    // Client 1001 has four notes on case 7, one of them blank, and one client-level note. Client
    // 2002 starts at sequence 1, and 3003 gets forty notes below.
    std::vector<Fill> notes = {
        note("1001", "7", '0', "Called about invoice 4411"),
        note("1001", "7", '1', "Promised payment by Friday"),
        note("1001", "7", '2', "   "),  // a blank note is passed over
        note("1001", "7", '3', "Payment received"),
        note("1001", "", '0', "Client level: slow payer"),
        // Notes that do not begin with sequence 0.
        note("2002", "", '1', "Sent reminder"),
        note("2002", "", '2', "Second reminder"),
    };
    // '0' + n rises with n for all forty, so the notes keep their order past the digits.
    for (int n = 0; n < 40; ++n) notes.push_back(note("3003", "", static_cast<char>('0' + n), "Note " + std::to_string(n + 1)));
    WriteProductFile(r.folder.path(), "Note.qf", notes);
    WriteProductFile(r.folder.path(), "Cdesc.qf",
                     {descriptionLine("1001", "7", "02", "A description line, not a note"),
                      descriptionLine("1001", "7", "31", "Opposing counsel agreed to extend the"),
                      descriptionLine("1001", "7", "32", "deadline to March 1."),
                      descriptionLine("1001", "7", "99", "Line 99 is not used"),
                      descriptionLine("1001", "8", "31", "Other case")});
    // Case 8 has an alternative id, which the sorted-row lookup uses.
    WriteProductFile(r.folder.path(), "YCase.qf", {CaseRecord("1001", "7"), CaseRecord("1001", "8", "ALT-EIGHT")});

    client = r.field(Text("A01", "Client", 1, 7));
    suffix = r.field(Text("B01", "Case", 2, 7));
    setup::ReportSetup& s = r.run.Setup;
    s.NotesColumn = kNotes;
    s.CaseDescriptionColumn = kCaseNotes;
    // ColumnWidths is zero-based, so column 4's width sits at index 3. Its value of 20 sets the
    // case notes wrap.
    s.ColumnWidths.at(kCaseNotes - 1) = 20;
    s.MaxColumn = kCaseNotes;
    s.RowBufferLines = 37;
    r.ctx->PrepareForRun();
  }

  void row(const std::string& clientCode, const std::string& suffixCode) {
    r.ctx->RowBuffer.clearCells(36);
    r.ctx->RowBuffer.at(1, 1) = clientCode;
    r.ctx->RowBuffer.at(2, 1) = suffixCode;
  }

  // Keeps only the filled lines, so the tests compare notes and not the blank lines between them.
  std::vector<std::string> column(int c) {
    std::vector<std::string> lines;
    for (int line = 1; line <= 36; ++line) {
      if (!r.ctx->RowBuffer.at(c, line).empty()) lines.push_back(r.ctx->RowBuffer.at(c, line));
    }
    return lines;
  }

  ReportFixture r;
  NoteColumnState state;
  int client = 0;
  int suffix = 0;
};

// A false result means the record is kept; true means it fails the notes range. Notes come in
// sequence order, and the blank sequence 2 is skipped.
TEST_F(NoteColumns, TheNotesOfACaseFillOneLineEach) {
  state.NotesOfCase = true;
  row("1001", "      7");
  // Stale text from an earlier record must be cleared by the loader, or it would show as a fourth
  // line.
  r.ctx->RowBuffer.at(kNotes, 5) = "left from the last record";
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  EXPECT_EQ(column(kNotes), (std::vector<std::string>{"Called about invoice 4411", "Promised payment by Friday",
                                                      "Payment received"}));
}

// Without NotesOfCase only the client-level note is read, even though the row carries case 7.
TEST_F(NoteColumns, AClientLoopReadsTheClientsOwnNotes) {
  state.NotesOfCase = false;
  row("1001", "      7");
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  EXPECT_EQ(column(kNotes), std::vector<std::string>{"Client level: slow payer"});
}

TEST_F(NoteColumns, NotesAreFoundWhenTheirSequenceDoesNotStartAtZero) {
  state.NotesOfCase = false;
  row("2002", "");
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  EXPECT_EQ(column(kNotes), (std::vector<std::string>{"Sent reminder", "Second reminder"}));
}

// Forty notes but 36 lines: Note 1 to Note 36 are kept, and the rest are dropped.
TEST_F(NoteColumns, TheColumnHoldsThirtySixNotes) {
  state.NotesOfCase = false;
  row("3003", "");
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  const auto lines = column(kNotes);
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(lines.front(), "Note 1");
  EXPECT_EQ(lines.back(), "Note 36");
}

TEST_F(NoteColumns, ADataExportJoinsTheNotesOnTheFirstLine) {
  r.run.Line.DelimitedExport = true;
  state.NotesOfCase = true;
  row("1001", "      7");
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  EXPECT_EQ(column(kNotes), std::vector<std::string>{
                                "Called about invoice 4411; Promised payment by Friday; Payment received"});
}

// Range slot 0 admits first notes from A to M. "Client level..." begins with C and is kept; "Sent
// reminder" begins with S and is excluded. Kind 'E' turns the test around, so the same 2002 record
// is now kept.
TEST_F(NoteColumns, TheNotesRangeTestsTheFirstNote) {
  r.run.Comm.G01InRanges = true;
  r.run.Setup.NotesRangeSlot = 0;
  r.run.Comm.RangeSlots.at(0) = setup::RangeSlot{"G01", "Del Acct Notes", ' ', 'I', "A", "M", ""};
  state.NotesOfCase = false;
  row("1001", "");
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));  // "Client level..." lies in A-M
  row("2002", "");
  EXPECT_TRUE(LoadDelinquentNotes(*r.ctx, state));  // "Sent reminder" does not
  r.run.Comm.RangeSlots.at(0).Kind = 'E';
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
}

TEST_F(NoteColumns, WithoutACaseColumnTheLoopsCaseGivesTheKey) {
  // Only the client code is printed; the case loop stands on case 1001 / 7.
  r.run.Setup.RunFields.at(static_cast<std::size_t>(suffix)).PrintColumn = 0;
  ASSERT_TRUE(vexo::common::OpenProductFile(r.run.Files, r.run.Layouts, r.folder.path(), 2));
  r.run.Files.Structure(2)->FindRecord(r.run.Files, "1001         7", 0);
  state.NotesOfCase = true;
  row("1001", "");
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  EXPECT_EQ(column(kNotes).size(), 3u);
  // A sorted row cannot tell its case: the client's own notes, never another case's.
  r.ctx->RowsFromWorkFile = true;
  EXPECT_FALSE(LoadDelinquentNotes(*r.ctx, state));
  EXPECT_EQ(column(kNotes), std::vector<std::string>{"Client level: slow payer"});
}

// ---- Case notes ------------------------------------------------------------------------------------

TEST_F(NoteColumns, CaseNotesAreLinesThirtyOneToNinetyEightWrappedOverTheColumn) {
  row("1001", "      7");
  EXPECT_FALSE(LoadCaseNotes(*r.ctx, state));
  // Width 20: pieces of at most 19 characters, broken after their last blank.
  EXPECT_EQ(column(kCaseNotes), (std::vector<std::string>{"Opposing counsel", "agreed to extend", "the deadline to",
                                                          "March 1."}));
}

// With H01InRanges set, case 7 has notes and is kept, while case 9 has none and returns true.
// Without it, case 9 is kept and its column stays empty.
TEST_F(NoteColumns, ACaseNotesRangeAdmitsOnlyCasesWithNotes) {
  r.run.Comm.H01InRanges = true;
  row("1001", "      7");
  EXPECT_FALSE(LoadCaseNotes(*r.ctx, state));
  row("1001", "      9");
  EXPECT_TRUE(LoadCaseNotes(*r.ctx, state));
  r.run.Comm.H01InRanges = false;
  EXPECT_FALSE(LoadCaseNotes(*r.ctx, state));
  EXPECT_TRUE(column(kCaseNotes).empty());
}

TEST_F(NoteColumns, ADataExportKeepsTheCaseNotesWholeOnTheFirstLine) {
  r.run.Line.DelimitedExport = true;
  row("1001", "      7");
  EXPECT_FALSE(LoadCaseNotes(*r.ctx, state));
  EXPECT_EQ(column(kCaseNotes),
            std::vector<std::string>{"Opposing counsel agreed to extend the deadline to March 1."});
}

// The row has no client, so case 8 is looked up by its suffix alone through the case lookup file,
// which stays open for later rows.
TEST_F(NoteColumns, ASortedRowWithoutTheClientFindsItsCaseByTheSuffix) {
  r.run.Setup.RunFields.at(static_cast<std::size_t>(client)).PrintColumn = 0;
  r.ctx->RowsFromWorkFile = true;
  row("", "      8");
  EXPECT_FALSE(LoadCaseNotes(*r.ctx, state));
  EXPECT_EQ(column(kCaseNotes), std::vector<std::string>{"Other case"});
  EXPECT_TRUE(r.run.Files.BtrIsOpen(kCaseLookupSlot));
}

// With the case field coded B02, the row's "ALT-EIGHT" is matched against YCase's alternative id
// and finds case 8.
TEST_F(NoteColumns, ASortedRowFindsItsCaseByTheAlternativeId) {
  setup::TVEXODat& caseField = r.run.Setup.RunFields.at(static_cast<std::size_t>(suffix));
  caseField.Code = "B02";
  r.run.Setup.RunFields.at(static_cast<std::size_t>(client)).PrintColumn = 0;
  r.ctx->RowsFromWorkFile = true;
  row("", "ALT-EIGHT");
  EXPECT_FALSE(LoadCaseNotes(*r.ctx, state));
  EXPECT_EQ(column(kCaseNotes), std::vector<std::string>{"Other case"});
}

TEST(WrapNoteText, TextLeftOverJoinsTheLastLineAsFarAsItHolds) {
  ReportFixture r;
  r.run.Setup.ColumnWidths.at(0) = 11;  // pieces of 10
  r.ctx->PrepareForRun();
  WrapNoteText(*r.ctx, "abcd efghi jklmn", 1, 1, 2);
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 1), "abcd");
  EXPECT_EQ(r.ctx->RowBuffer.at(1, 2), "efghi jklm");
}

// ---- Through the print engine --------------------------------------------------------------------

TEST_F(NoteColumns, APrintedRecordShowsItsNotesBelowEachOther) {
  // Case notes are turned off, and InstallRecordExtras hooks the notes loader into the print
  // engine. The first note shares the client's line, and the others follow it.
  r.run.Setup.CaseDescriptionColumn = -1;
  auto extras = InstallRecordExtras(*r.ctx);
  extras->Notes.NotesOfCase = true;
  r.start();
  r.row({{1, "1001"}, {2, "      7"}});
  r.finish(false);
  const auto lines = r.lines();
  const long first = LineWith(lines, "Called about invoice 4411");
  ASSERT_GE(first, 0) << r.text();
  EXPECT_NE(lines.at(static_cast<std::size_t>(first)).find("1001"), std::string::npos);
  EXPECT_NE(lines.at(static_cast<std::size_t>(first + 1)).find("Promised payment by Friday"), std::string::npos);
  EXPECT_NE(lines.at(static_cast<std::size_t>(first + 2)).find("Payment received"), std::string::npos);
}

// 2002's first note fails the range, so its whole record is left out, and the total counts one
// record.
TEST_F(NoteColumns, ARecordWhoseFirstNoteFailsTheRangeIsNotPrinted) {
  r.run.Setup.CaseDescriptionColumn = -1;
  r.run.Comm.G01InRanges = true;
  r.run.Setup.NotesRangeSlot = 0;
  r.run.Comm.RangeSlots.at(0) = setup::RangeSlot{"G01", "Del Acct Notes", ' ', 'I', "A", "M", ""};
  auto extras = InstallRecordExtras(*r.ctx);
  extras->Notes.NotesOfCase = false;
  r.start();
  r.row({{1, "1001"}});
  r.row({{1, "2002"}});
  r.finish();
  EXPECT_GE(LineWith(r.lines(), "Client level: slow payer"), 0);
  EXPECT_LT(LineWith(r.lines(), "Sent reminder"), 0);
  EXPECT_GE(LineWith(r.lines(), "1 records printed."), 0) << r.text();
}

}  // namespace
}  // namespace kestrun::output::testing
