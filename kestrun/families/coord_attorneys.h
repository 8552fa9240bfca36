// The split of a work record among a client's additional coordinating
// attorneys: one work record per attorney, with the attorney's code and name
// and the attorney's share of every money column. Shares are whole cents
// that add up to the split amount.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrun/families/loop_output.h"

namespace kestrun::families {

// AddCoordinatingAttorneyBreakdown: writes the split records of the packed
// work record for `clientCode` (7 characters) into the sort work file, adding
// each to RecordsCounted. True when they replace the unsplit record (the
// client has attorneys and the record a money column).
bool AddCoordinatingAttorneyBreakdown(LoopRun& run, const std::string& clientCode);

// AttorneyBreakdownName: "Last, First" of the employee (or the last name
// alone), "Name not found." without an employee record; padded or cut to
// `width`.
std::string AttorneyBreakdownName(setup::RunState& state, const std::string& employeeCode, int width);

// The shares of `cents` for percentages given in hundredths of a per cent
// (33.33 % = 3333): each share is the exact product truncated toward zero,
// and the cents the truncation leaves go one by one to the shares with the
// largest dropped fractions (ties to the earlier share), so the shares add up
// to the amount's part for the percentages' sum (the whole amount at 100 %).
std::vector<std::int64_t> SplitCents(std::int64_t cents, const std::vector<std::int64_t>& percentHundredths);

}  // namespace kestrun::families
