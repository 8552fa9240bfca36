// The docket calendar: appointments, hearings and deadlines of the cases,
// some of them joined entries with several attending attorneys (one record
// per attendee, sharing the join prefix and counting the join's records).
#include <algorithm>
#include <cstdio>

#include "tools/demo-office/demo_model.h"
#include "tools/demo-office/file_out.h"

namespace demo_office {

namespace {

// Formats minutes since midnight as four digits, hours then minutes: 570 gives 60 and 30, so
// "0930"; the largest value passed here, 1020 + 180 = 1200, gives "2000", which fits the buffer
// with its terminator.
std::string TimeText(int minutes) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d", minutes / 60, minutes % 60);
  return text;
}

}  // namespace

void WriteDocket(const std::string& folder, const Office& office, Prng& prng, const SizePlan& plan,
                 const OfficeDates& dates, Summary& summary) {
  FileOut out(folder, "Cal.qf", summary);
  const auto items = CodesOfType("I");
  const auto places = CodesOfType("P");
  // One counter for the whole calendar rather than per case, so every entry, across all cases,
  // gets its own join prefix.
  long join = 1;
  for (const Case& c : office.Cases) {
    const Client& client = office.Clients[static_cast<std::size_t>(c.ClientIndex)];
    const int entries = static_cast<int>(prng.Between(0, plan.DocketEntriesPerCase));
    // A closed case's entries end at its closing day; an open case (Closed 0) gets days up to 90
    // past the as-of day.
    const Day last = c.Closed ? c.Closed : dates.AsOf + 90;  // open cases have entries ahead
    for (int e = 0; e < entries; ++e) {
      // The day is an offset from the opening day below the span's length: opened 100 and last 109
      // give Below(10), so with offsets 0 to 9 the day falls from 100 to 109.
      const Day day = c.Opened + static_cast<Day>(prng.Below(last - c.Opened + 1));
      // Half-hour steps from 16 × 30 = 480 to 34 × 30 = 1020 minutes.
      const int start = static_cast<int>(prng.Between(16, 34)) * 30;  // 8:00 to 17:00
      // 30 to 180 minutes; Time2 below is start plus this, so the latest end is 1020 + 180 = 1200.
      const int length = static_cast<int>(prng.Between(1, 6)) * 30;
      // Attendees: the responsible attorney, and for a joined entry others.
      std::vector<std::string> attendees = {c.RespAtty[0]};
      if (prng.Chance(30)) {
        const int more = static_cast<int>(prng.Between(1, 2));
        for (int k = 0; k < more; ++k) {
          const std::string& code = prng.Pick(office.Employees).Code;
          // Repeated picks, or a pick of the responsible attorney, are dropped, so a joined entry
          // can still end up with one attendee, and never more than three.
          if (std::find(attendees.begin(), attendees.end(), code) == attendees.end()) attendees.push_back(code);
        }
      }
      char prefix[24];
      // Eight zero-padded digits: the first entry gets "00000001".
      std::snprintf(prefix, sizeof prefix, "%08ld", join++);
      const std::string item1 = prng.Pick(items);
      // A second item code only on some entries; the rest write it empty.
      const std::string item2 = prng.Chance(20) ? prng.Pick(items) : "";
      const std::string place = prng.Pick(places);
      const std::string description = prng.Pick(DocketDescriptions());
      // Only the place codes "CH" and "OF" get a name; any other place code leaves it empty.
      const std::string placeName = place == "CH" ? prng.Pick(CourtPlaces()) : place == "OF" ? "Conference Room B" : "";
      const std::string note = prng.Chance(30) ? "Bring the file and the exhibit binder" : "";
      const std::string opposing = c.Types[0] == "LT" ? prng.Pick(OpposingCounsel()) : "";
      // The entry date is 1 to 30 days before the day but never before the opening: opened on 100
      // with a day of 105 and a draw of 20 gives 100.
      const Day entered = std::max(c.Opened, day - static_cast<Day>(prng.Between(1, 30)));
      // Writes one record per attendee, all with the same fields except Atty, and JoinSuffix holds
      // the attendee count right-aligned in 5, as "    2" for two.
      for (const std::string& atty : attendees) {
        out.New()
            .Text("Client", client.Code)
            .Text("Case", RightAligned(c.Suffix, 7))
            .Text("Atty", atty)
            .FileDate("Date", DateOf(day))
            .Text("Time", TimeText(start))
            .Text("JoinPrefix", prefix)
            .Text("JoinSuffix", RightAligned(std::to_string(attendees.size()), 5))
            .Text("ItemCode1", item1)
            .Text("ItemCode2", item2)
            .Text("PlaceCode", place)
            .FileDate("LastEntry", DateOf(entered))
            .Text("ItemDesc", description)
            .Text("PlaceName", placeName)
            .Text("ItemNote", note)
            .Text("OppAtty", opposing)
            .Text("Time2", TimeText(start + length));
        out.Insert();
      }
    }
  }
  out.Close();
}

}  // namespace demo_office
