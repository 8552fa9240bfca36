// The record loop of the docket calendar family.
#include "kestrun/families/docket_loop.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/file_date.h"
#include "common/qc_file_structure.h"
#include "kestrun/families/progress_text.h"
#include "kestrun/families/client_case_loops.h"
#include "kestrun/families/docket_attendees.h"
#include "kestrun/families/record_checks.h"
#include "kestrun/families/transaction_walk.h"
#include "kestrun/setup/code_lookups.h"
#include "kestrun/setup/data_sources.h"
#include "kestrun/setup/field_loaders.h"
#include "kestrun/setup/range_tests.h"
#include "kestrun/setup/registry_settings.h"
#include "kestrun/setup/source_files.h"
#include "kestrun/setup/text_columns.h"
#include "kestrun/setup/text_lookups.h"
#include "platform/ui/ui.h"

namespace kestrun::families {

namespace {

using setup::RunState;
using setup::TVEXODat;
using setup::sources::kCalendarSlot;
using setup::sources::kCaseSlot;
using setup::sources::kClientSlot;

// Compared with CalendarKeyStart to choose the attorney code as progress text.
constexpr int kReadByAttorney = 15;

// One calendar record's pass over the report's fields.
class EntryPass {
 public:
  // An EntryPass is built for each record, so the cached description starts empty every time.
  EntryPass(RunState& state, DocketRowOutput& rows, DocketAttendees& attendees)
      : m_state(state), m_rows(rows), m_attendees(attendees), m_sorted(state.Work.SortToWorkFile) {}

  // Step B5 for every calendar field in list order; false drops the record.
  // `fieldNumber` names the field being worked on (for a failure message).
  bool Fields(int& fieldNumber) {
    // Fields run in DocketFieldIndex order, and a failing field drops the record before later
    // fields set their cells. Attendee state set by an earlier field is seen by later ones: for
    // example, F23 uses the class text F22 stored only when F22 comes first in the list.
    for (int index : m_state.Sources.DocketFieldIndex) {
      const TVEXODat& e = entry(index);
      // The current field number is written back before each field, so RunDocketLoop's failure
      // message can name the field being worked on.
      fieldNumber = e.FieldNumber;
      if (!field(index, e)) return false;
    }
    return true;
  }

 private:
  const TVEXODat& entry(int index) const { return m_state.Setup.RunFields.at(static_cast<std::size_t>(index)); }

  // A field without a source field reads as empty text.
  static std::string raw(const TVEXODat& e) { return e.SourceField ? e.SourceField->GetRawValue() : std::string(); }

  bool printed(const TVEXODat& e) const { return e.PrintColumn >= 1 && e.PrintColumn <= setup::kColumnCount; }

  int printWidth(const TVEXODat& e) const {
    return printed(e) ? m_state.Setup.ColumnWidths.at(static_cast<std::size_t>(e.PrintColumn - 1)) : 0;
  }

  // The item description with its narrative codes written out, once per record.
  const std::string& description(const TVEXODat& e) {
    // Field 31 is expanded once and reused by both its test step and its value step.
    if (!m_description) {
      m_description = setup::ExpandNarrativeCodes(raw(e), setup::SourceLookups(m_state).NarrativeCodes,
                                                  m_state.Setup.OmitSlashText);
    }
    return *m_description;
  }

  // Where a value goes: the row's cells when printing directly (the first
  // line cut to the column's print width), the field's sort column else.
  void storeLines(const TVEXODat& e, const std::vector<std::string>& lines) {
    // A sorted run keeps only the first line.
    if (m_sorted) {
      if (!lines.empty()) storeSorted(e, lines.front());
      return;
    }
    if (!printed(e)) return;
    const int first = std::max(e.PrintLine, 1);
    for (std::size_t j = 0; j < lines.size(); ++j) {
      std::string text = lines.at(j);
      const int width = printWidth(e);
      // Only the first line is cut, and only when its text without trailing blanks is wider than
      // the column. For example, at width 10, "ABCDEFGHIJKL" becomes "ABCDEFGHIJ", while "ABC"
      // followed by nine blanks is stored unchanged. Later lines are never cut.
      if (j == 0 && static_cast<int>(setup::TrimmedRight(text).size()) > width) {
        text = text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
      }
      m_rows.SetCell(e.PrintColumn, first + static_cast<int>(j), text);
    }
  }
  void store(const TVEXODat& e, const std::string& text) { storeLines(e, {text}); }

  void storeSorted(const TVEXODat& e, const std::string& text) {
    if (!e.WorkField) return;
    // A negative field size counts as zero, which stores empty text.
    const std::size_t size = static_cast<std::size_t>(std::max(e.WorkField->GetSize(), 0));
    e.WorkField->SetAsString(text.size() > size ? text.substr(0, size) : text);
  }

  void wrap(const TVEXODat& e, const std::string& text) {
    if (m_sorted) {
      storeSorted(e, text);
    } else if (printed(e)) {
      // The text is wrapped over at most Lines rows (at least 1), starting at PrintLine (at least
      // 1).
      m_rows.WrapIntoColumn(text, e.PrintColumn, std::max(e.PrintLine, 1), std::max(e.Lines, 1));
    }
  }

  std::string displayDate(const std::string& stored) const {
    // A blank stored date gives an empty cell without calling the date conversion.
    if (setup::IsBlank(stored)) return "";
    return vexo::common::FileDateToDisplay(stored, /*quiet=*/true, m_state.Format);
  }

  // The value the test step compares for field number n.
  std::string testedValue(const TVEXODat& e) {
    // Field 31 is tested by its expanded text, so a range applies to the words that print. Every
    // other field is tested by its raw value.
    return e.FieldNumber == 31 ? description(e) : raw(e);
  }

  bool field(int index, const TVEXODat& e) {
    const int n = e.FieldNumber;
    const bool ranged = setup::HasSimpleRange(m_state.Setup, index);
    // Fields 21 to 29 get their value from lookups, so they test their range in the value step.
    const bool lookedUp = n >= 21 && n <= 29;
    // B5.1 Test step (fields 21-29 test in their value step).
    if (ranged && !lookedUp) {
      if (n == 20) {
        // A printed code field runs the attendee test in its value step.
        if (!printed(e) && !CollectAttendees(m_state, m_attendees, index)) return false;
      } else if (!setup::TextRangePasses(m_state.Setup, index, testedValue(e))) {
        return false;
      }
    }
    // B5.2 A range-only field ends here (unless a sorted run sorts on it).
    if (ranged && !lookedUp && !printed(e) && !(m_sorted && e.WorkField)) return true;
    // B5.3 Value step.
    return value(index, e);
  }

  bool value(int index, const TVEXODat& e) {
    const int n = e.FieldNumber;
    switch (n) {
      case 1:
      case 40:
        // Dates 1 and 40 keep their stored form in a sorted run and are converted for display only
        // when printed directly.
        store(e, m_sorted ? raw(e) : displayDate(raw(e)));
        return true;
      case 2: {
        const std::string time = raw(e);
        if (m_sorted) {
          store(e, time);
        } else {
          store(e, setup::IsBlank(time) ? std::string() : setup::FormatTimeValue(time, m_state.Format));
        }
        return true;
      }
      case 20:
        if (!CollectAttendees(m_state, m_attendees, index)) return false;
        if (m_sorted) {
          storeSorted(e, AttendeeCodeSortValue(m_state, m_attendees, index));
        } else {
          storeLines(e, AttendeeCodeLines(m_state, m_attendees, index));
        }
        return true;
      case 21:
      case 22:
      case 24: {
        const AttendeeValues values = AttendeePersonValues(m_state, m_attendees, index);
        if (!values.Passes) return false;
        storeLines(e, values.Lines);
        return true;
      }
      case 23:
      case 25: {
        const AttendeeValues values = AttendeeDescriptionValue(m_state, m_attendees, index);
        if (!values.Passes) return false;
        storeLines(e, values.Lines);
        return true;
      }
      case 26:
      case 27:
      case 28: {
        std::string text;
        setup::SourceLookups(m_state).LookupCodeDescription(n, text);
        if (setup::HasSimpleRange(m_state.Setup, index)) {
          // A blank description becomes RangeWidth blanks before the range test.
          if (setup::IsBlank(text)) text = std::string(static_cast<std::size_t>(std::max(e.RangeWidth, 0)), ' ');
          if (!setup::TextRangePasses(m_state.Setup, index, text)) return false;
        }
        store(e, text);
        return true;
      }
      case 30:
      case 32:
      case 33:
        wrap(e, raw(e));
        return true;
      case 31:
        wrap(e, description(e));
        return true;
      default:
        // Fields 3-19 show their text; 0, 29 and 34-39 show nothing.
        if (n >= 3 && n <= 19) store(e, raw(e));
        return true;
    }
  }

  RunState& m_state;
  DocketRowOutput& m_rows;
  DocketAttendees& m_attendees;
  const bool m_sorted;
  // Empty until description() first runs for this record.
  std::optional<std::string> m_description;
};

}  // namespace

void RunDocketLoop(LoopRun& run, DocketRowOutput& rows, RunWindow& window) {
  RunState& state = run.State;
  auto& files = state.Files;
  auto calendar = OpenStructure(state, kCalendarSlot, "calendar");
  const setup::DataSourceState& sources = state.Sources;

  // A. Start.
  StartRowLoop(run, rows);
  const bool sorted = state.Work.SortToWorkFile;
  const bool byAttorney = sources.CalendarKeyStart == kReadByAttorney;
  const bool indexOpen = files.BtrIsOpen(setup::kDocketIndexSlot);
  DocketAttendees attendees;
  RememberedRecordCheck caseCheck(state, rows, kCaseSlot, setup::CaseFieldPasses);
  RememberedRecordCheck clientCheck(state, rows, kClientSlot, setup::ClientFieldPasses);
  setup::RunCaseFields caseFields(state);
  const bool caseRecordNeeded = sources.CaseFieldCount() > 0 || !sources.CaptionFieldIndex.empty();

  // The upper key bound is checked only when one is active.
  auto pastEnd = [&] { return sources.UpperBoundActive && KeyPastUpperBound(state); };
  bool more = !calendar->GetEof() && !pastEnd();
  bool failed = false;
  while (more) {
    int fieldNumber = 0;
    // The progress text is read before the try block, so the failure message can name the record's
    // code.
    const std::string progressText = byAttorney ? RecordText(*calendar, 19, 4) : RecordText(*calendar, 5, 14);
    try {
      // B1. A joined entry is taken once.
      bool taken = false;
      const std::string prefix = RecordText(*calendar, 33, 8);
      // The docket index holds the join prefixes already taken. The first record of a join inserts
      // its prefix, and later records of the same join find it and are skipped. Without the index
      // open, every record is processed.
      if (indexOpen && !setup::IsBlank(prefix)) {
        taken = files.BtrKeyExists(setup::kDocketIndexSlot, prefix);
        if (!taken) files.BtrInsertText(setup::kDocketIndexSlot, prefix);
      }
      if (!taken) {
        // B2-B4.
        attendees.ResetAttendeeCodes();
        if (!sorted) rows.ClearRow();
        ShowProgress(window,
                     ProgressText(byAttorney ? ProgressKey::Attorney : ProgressKey::ClientAndCase, progressText));
        // B5.
        EntryPass pass(state, rows, attendees);
        bool passes = pass.Fields(fieldNumber);
        // Set to 0 so that a failure in the case or client checks shows x=0 rather than the last
        // field.
        fieldNumber = 0;
        // B6.
        if (passes) {
          // The case key is record positions 5 to 14. Its first 7 characters are the client key.
          const std::string caseKey = RecordText(*calendar, 5, 14);
          if (caseRecordNeeded) passes = caseCheck.Passes(caseKey, sources.CaseFieldCount());
          setup::CodeLookups& lookups = setup::SourceLookups(state);
          // Case descriptions and captions load only after the case record check has passed.
          if (passes && !sources.CaseDescFieldIndex.empty()) passes = lookups.LoadCaseDescriptionLines(caseKey, caseFields);
          if (passes && !sources.CaptionFieldIndex.empty()) passes = lookups.LoadDescriptionCaptions(caseFields);
          if (passes && sources.ClientFieldCount() > 0) {
            passes = clientCheck.Passes(caseKey.substr(0, 7), sources.ClientFieldCount());
          }
        }
        if (passes) OutputRecord(run, rows);
      }
      // B8-B9.
      PumpWindow(window);
      // Termination is checked before GetNext, so the calendar stays on the record just handled.
      if (WindowTerminating(window)) break;
      calendar->GetNext(files);
      more = !calendar->GetEof() && !pastEnd();
    } catch (const OutputFailure& e) {
      ReportOutputFailure(window, e);
      failed = true;
      break;
    } catch (const std::exception& e) {
      platform::ui::showPlain("Failure reading CAL.QF.  x=" + std::to_string(fieldNumber) + "  " + e.what() + "\r" +
                              "code is " + progressText);
      FailRun(window);
      // A window termination also leaves through break, but without setting failed.
      failed = true;
      break;
    }
  }
  // E.
  EndClientCaseLoop(run, window, !failed);
}

LoopFunction DocketLoop(LoopOutput& output, DocketRowOutput& rows, LoopState& loop) {
  // Binds RunDocketLoop to the given output, row output and loop state through BindRowLoop.
  return BindRowLoop(output, rows, loop, RunDocketLoop);
}

}  // namespace kestrun::families
