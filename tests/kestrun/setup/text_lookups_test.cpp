/*
 * These tests cover the setup text helpers. They turn a fixed-width name record into "First Last"
 * or "Last, First". They format a four-digit HHMM time as twelve-hour text under given format
 * settings. They also expand "+" narrative codes against a code list, optionally dropping text set
 * off by "//". A scripted UI records the error an unreadable time shows.
 */
#include "kestrun/setup/text_lookups.h"

#include <gtest/gtest.h>

#include "common/delphi_format.h"
#include "platform/ui/ui.h"

namespace kestrun::setup {
namespace {

using vexo::common::padRight;

// This builds the fixed record form the name helpers read: the first name padded to 15 characters,
// then the last name padded to 20.
std::string Name(const char* first, const char* last) { return padRight(first, 15) + padRight(last, 20); }

TEST(PersonNames, FirstLastAndLastFirst) {
  // Each result keeps the trailing padding of its second part. When one part is empty, its
  // separator is dropped and the other part comes back trimmed, with no comma.
  EXPECT_EQ(NameFirstLast(Name("John", "Smith")), "John " + padRight("Smith", 20));
  EXPECT_EQ(NameFirstLast(Name("", "Smith")), "Smith");
  EXPECT_EQ(NameLastFirst(Name("John", "Smith")), "Smith, " + padRight("John", 15));
  EXPECT_EQ(NameLastFirst(Name("John", "")), "John");
  EXPECT_EQ(NameFirstLast(""), "");
  EXPECT_EQ(NameLastFirst("   "), "");
  // A short text counts as padded.
  EXPECT_EQ(NameFirstLast("Ann"), "Ann " + std::string(20, ' '));
  EXPECT_EQ(NameLastFirst("Ann"), "Ann");
}

class FormatTimeValueTest : public testing::Test {
 protected:
  platform::ui::ScriptedUi ui;
  platform::ui::ScopedUi guard{ui};
  vexo::common::FormatSettings settings;
};

// The hour is right-aligned in three characters, hour 0 stays 0 with AM, and hour 12 is PM. Blank
// or empty input gives empty text with no message. The separator and PM text then follow the
// settings, so "1415" becomes " 2.15 pm".
TEST_F(FormatTimeValueTest, TwelveHourForm) {
  struct Row {
    const char* time;
    const char* text;
  };
  for (const Row& r : {Row{"1330", "  1:30PM"}, Row{"0905", "  9:05AM"}, Row{"1200", " 12:00PM"},
                       Row{"0000", "  0:00AM"}, Row{"2359", " 11:59PM"}, Row{"    ", ""}, Row{"", ""}}) {
    EXPECT_EQ(FormatTimeValue(r.time, settings), r.text) << r.time;
  }
  EXPECT_TRUE(ui.shown().empty());
  settings.timeSeparator = '.';
  settings.timePMString = " pm";
  EXPECT_EQ(FormatTimeValue("1415", settings), " 2.15 pm");
}

// The bad inputs are a letter, hour 25, minute 60, three digits and two letters. Each shows
// exactly one error and gives empty text; clear() resets the record between cases.
TEST_F(FormatTimeValueTest, UnreadableTimeShowsTheErrorAndGivesEmpty) {
  for (const char* time : {"12x0", "2500", "1260", "930", "ab"}) {
    EXPECT_EQ(FormatTimeValue(time, settings), "") << time;
    ASSERT_EQ(ui.shown().size(), 1u) << time;
    EXPECT_EQ(ui.shown()[0].kind, platform::ui::Kind::Error);
    EXPECT_EQ(ui.shown()[0].text, "Unable to translate time value.");
    ui.clear();
  }
}

// Each entry is a three-character code followed by a 120-character description, the layout the
// expander matches against.
NarrativeCodeList Codes() {
  return {padRight("ABC", 3) + padRight("filed the motion", 120), padRight("CAL", 3) + padRight("called client", 120)};
}

TEST(ExpandNarrativeCodes, Phrases) {
  struct Row {
    const char* text;
    const char* expanded;
  };
  // An unknown code stays as written. A code starting the text or following a sentence end is
  // capitalised. A space is inserted where the code touches a preceding character, so "Done.+ABC"
  // gains one, and one is added when the code ends the text. A lone trailing "+" stays.
  for (const Row& r : {
           Row{"+ABC done", "Filed the motion done"},
           Row{"x+ABC", "x filed the motion "},
           Row{"+XYZ stays", "+XYZ stays"},
           Row{"Today +ABC, then +CAL.", "Today filed the motion, then called client."},
           Row{"Done. +ABC", "Done.  Filed the motion "},
           Row{"Done.+ABC", "Done. Filed the motion "},
           Row{"x +ABC", "x filed the motion "},
           Row{"+ABC", "Filed the motion "},
           Row{"a+", "a+"},
           Row{"", ""},
       }) {
    EXPECT_EQ(ExpandNarrativeCodes(r.text, Codes(), false), r.expanded) << r.text;
  }
}

// When omission is on, the span from the first "//" through the second is replaced by a single
// space. "Met " plus that space plus " client" leaves three spaces.
TEST(ExpandNarrativeCodes, DoubleSlashTextIsOmittedOnRequest) {
  EXPECT_EQ(ExpandNarrativeCodes("Met //internal note// client", Codes(), true), "Met   client");
  EXPECT_EQ(ExpandNarrativeCodes("Met //internal note// client", Codes(), false), "Met //internal note// client");
  // Without a second "//", or too near the end, the text stays.
  EXPECT_EQ(ExpandNarrativeCodes("Met //no end", Codes(), true), "Met //no end");
  EXPECT_EQ(ExpandNarrativeCodes("ab//c//", Codes(), true), "ab//c//");
  EXPECT_EQ(ExpandNarrativeCodes("//ab//", Codes(), true), " ");
}

}  // namespace
}  // namespace kestrun::setup
