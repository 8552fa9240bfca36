// The attending attorneys of a docket calendar entry. A joined entry is one
// calendar record per attendee, sharing the join prefix; these functions
// gather its attendees once per record (by the join prefix key, or by the
// join's count in the current key order), test them as a group against an
// attorney range, and derive the attorney columns F20 to F25 from them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "kestrun/setup/run_state.h"

namespace kestrun::families {

inline constexpr int kAttendeeSlotCount = 51;
inline constexpr char kBlankAttendee[] = "    ";

// The attendees of the current calendar entry (loop state, refilled for every
// record).
struct DocketAttendees {
  // `AttendeeCodes`: slots 1-51 at 0-50, four blanks when empty.
  std::array<std::string, kAttendeeSlotCount> AttendeeCodes;
  // Every attendee code of the entry in join order (also beyond slot 51),
  // read once per record by the first collector that runs.
  std::vector<std::string> JoinCodes;
  bool JoinRead = false;
  // The attorney class and department texts of the record (F22 and F24 with
  // a range set them; one blank until then).
  std::string ClassText = " ";
  std::string DepartmentText = " ";
  bool ClassTextSet = false;
  bool DepartmentTextSet = false;

  DocketAttendees() { ResetAttendeeCodes(); }
  // ResetAttendeeCodes: all 51 slots blank, the join not read, the class and
  // department texts one blank.
  void ResetAttendeeCodes();
  // Slot n (1-based); a slot outside 1-51 reads blank.
  std::string Slot(int n) const;
};

// --- Collectors ---------------------------------------------------------------------------------
//
// Each answers whether the entry passes the attorney range of RunFields entry
// `fieldIndex` (-1, or an entry without a simple range: no test): an include
// range passes when at least one attendee lies in it, an exclude range drops
// the entry when any attendee lies in it. Every attendee is tested. The
// first 51 codes go into the slots (not after an exclusion). Record-file
// failures raise from the layer.

// CollectAttendeesByJoinKey: reads the join's records on the calendar's join
// prefix key (5) and puts the file back on its key path and record; the
// report's fields keep the values of the current record. The attorney whose
// record the loop stands on comes first, the others in join order.
bool CollectAttendeesByJoinKey(setup::RunState& state, DocketAttendees& attendees, int fieldIndex);
// CollectAttendeesByCount: reads the join's records in the current key
// order, as many as the record's join count says (raises when that is not a
// number), taking only records of the same join; leaves the file on the
// join's last record, its fields unpacked.
bool CollectAttendeesByCount(setup::RunState& state, DocketAttendees& attendees, int fieldIndex);
// The collector the calendar's reading order asks for: by join key when read
// by attorney (key path 4) or by client, case and attorney (key path 3), else
// by count.
bool CollectAttendees(setup::RunState& state, DocketAttendees& attendees, int fieldIndex);

// --- The attorney columns --------------------------------------------------------------------------

// JoinAttendeeCodes for direct printing: the cells of the code column's lines
// 1..L, each the line's codes (AttendeeCodesPerLine of them) joined by one
// blank and left-aligned to the column's print width.
std::vector<std::string> AttendeeCodeLines(const setup::RunState& state, const DocketAttendees& attendees,
                                           int fieldIndex);
// JoinAttendeeCodes for a sorted run: the codes of all lines run together,
// left-aligned to the field's data width.
std::string AttendeeCodeSortValue(const setup::RunState& state, const DocketAttendees& attendees, int fieldIndex);

// The values of an attorney name (F21), class (F22) or department (F24)
// field, one per printed line (a sorted run: the first line only); empty
// when the entry fails the field's range. Blank slots stand as "none".
struct AttendeeValues {
  bool Passes = true;
  std::vector<std::string> Lines;
};
AttendeeValues AttendeePersonValues(setup::RunState& state, DocketAttendees& attendees, int fieldIndex);

// The class description (F23) or department name (F25) of the entry's
// attorney: the class or department text when F22 or F24 set it, else that
// of the first attendee (the record's own attorney when there is none).
AttendeeValues AttendeeDescriptionValue(setup::RunState& state, DocketAttendees& attendees, int fieldIndex);

}  // namespace kestrun::families
