// A case manager template's description files: the main file
// MNGR<template id>.DSC and the secondary files it names, read into the
// designer's field catalogue (one entry per template field, a page per
// secondary file), with what the case manager report engine needs of them:
// the key paths of the template's data file, the fields that link it to the
// product's client and case files, and the secondary files with their links.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vexos/designer/field_catalogue.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/report_definition.h"

namespace vexo::designer {

// ---- The file format --------------------------------------------------------------------
// Records of 512 bytes; columns count from 1. Columns 1-4 are the file's
// own record number. A control record has "K" in column 5 and a digit in 6.
namespace description_columns {
inline constexpr int kRecordLength = 512;
inline constexpr int kControlMark = 5;      // "K"
inline constexpr int kControlDigit = 6;     // 1-5: key path K1-K5
inline constexpr int kKeyPathNumbers = 33;  // three numbers of 2 characters each
inline constexpr int kTemplateCaption = 41; // 30 characters (K1 only)
inline constexpr int kFieldName = 7;        // 26 characters
inline constexpr int kKind = 36;            // C, N, D, T or other
inline constexpr int kFieldNumber = 37;     // 4 characters, right-aligned
inline constexpr int kKeepsCode = 85;       // "Y": a kind-C field stays a code
inline constexpr int kRFlag = 88;           // "Y": the field carries the flag "R"
inline constexpr int kMarker = 90;          // "M" secondary file, "l"/"L" link
inline constexpr int kSecondaryName = 91;   // 11 characters
inline constexpr int kLinkTarget = 102;     // "A" client, "B" case
inline constexpr int kSecondaryId = 103;    // 3 characters
inline constexpr int kWidth = 356;          // 3 characters
inline constexpr int kFieldCode = 469;      // 2 characters
}  // namespace description_columns

inline constexpr int kMaxSecondaryFiles = 50;
inline constexpr int kDescriptionSlot = 200;
inline constexpr int kSecondaryDescriptionSlot = 201;

// ---- What the reader keeps -------------------------------------------------------------
struct CaseManagerDescription {
  std::string templateId;
  bool mainFileRead = false;  // the main file was opened (its records may still have failed)
  // CaseManagerKeyPaths: [segment 1-3][key path 1-5], each a field number or -1.
  store::NumberedTable<store::NumberedTable<int, 1, 5>, 1, 3> keyPaths;
  // Field numbers (positions in the template's data record); 0 when none.
  int clientLinkField = 0;
  int caseLinkField = 0;
  // SecondaryDescriptionFiles and SecondaryLinks ("%3s%-26s%4s": file id,
  // the "M" field's caption, its catalogue index), one per secondary file.
  std::vector<std::string> secondaryFiles;
  std::vector<std::string> secondaryLinks;

  CaseManagerDescription();
  // Key path `path` (1-5) segment `segment` (1-3); -1 when absent.
  int keyPath(int segment, int path) const { return keyPaths[segment][path]; }
  // The data-file code of secondary file k (1..): characters 5-7 of its name.
  std::string secondaryCode(int k) const;
  // The catalogue index of the field that links secondary file k, or -1.
  int secondaryLinkEntry(int k) const;
};

// ToIntOrMinus1: the value of a trimmed number text; -1 when empty or not a number.
int ToIntOrMinus1(const std::string& text);

// LoadCaseManagerDescription: reads <caseManagerFolder>/MNGR<templateId>.DSC
// and its secondary files into `catalogue` (family m) through `files`
// (slots 200 and 201, both closed again). Failures are shown through the UI
// service and leave the entries read so far; a damaged record (too short,
// no field number or width) is named in the message and ends the reading
// of its file.
CaseManagerDescription LoadCaseManagerDescription(store::ManagerFileTable& files, const std::string& caseManagerFolder,
                                                  const std::string& templateId, FieldCatalogue& catalogue);

// The loader the design model calls when it is shown: reads the template's
// description files through a record-file table of its own and leaves what
// it read in `*kept` when given.
std::function<void(FieldCatalogue&, const std::string&)> CaseManagerDescriptionLoader(
    std::string caseManagerFolder, CaseManagerDescription* kept = nullptr);

// ---- Records, for the programs that write description files ----------------------------
struct DescriptionField {
  std::string name;        // up to 26 characters
  char kind = 'C';         // C, N, D, T or other
  int number = 0;          // the field number: its start position in the data record
  int width = 0;
  std::string code;        // the two-character field code within its file
  bool keepsCode = false;  // a kind-C field stays a code
  bool rFlag = false;
  char marker = ' ';       // 'M', 'L' (or 'l'), or blank
  char linkTarget = ' ';   // 'A' client, 'B' case (marker L)
  std::string secondaryName;  // marker M: the secondary description file (11 characters)
  std::string secondaryId;    // marker M: its id (3 characters)
};

// A control record of key path `path` (1-5) with up to three field numbers
// (-1 for none) and, for K1, the template's caption.
std::string DescriptionControlRecord(int path, const std::vector<int>& numbers, const std::string& caption = {});
std::string DescriptionFieldRecord(const DescriptionField& field);

}  // namespace vexo::designer
