// The product's data files as both programs know them: the file-kind tags,
// their fixed record lengths, every record layout field by field, the product
// file list with the slots and keys the processor opens them under, and the
// record formats of the files that are read without a full layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexo::common {

// --- Fields ----------------------------------------------------------------------------

// The value class of a field: the descriptor class that reads it.
enum class FieldClass : std::uint8_t { Text, Date, Packed };

// One field of a record: where it lies and how it is read. Positions count
// from 1. `Kind` is the classification the layout gives the descriptor (0 date,
// 1 text, 4 packed, 5 raw).
struct LayoutField {
  const char* Name;
  int Index;
  int Position;
  int Width;
  FieldClass Class;
  int Decimals;
  std::uint8_t Kind;

  int End() const { return Position + Width - 1; }  // last byte, from 1
};

// The fields of a record in index order. Fields may overlap.
using Layout = std::span<const LayoutField>;

// The first field of `layout` named `name` (exact spelling), or nullptr.
const LayoutField* FindLayoutField(Layout layout, std::string_view name);

// --- File kinds --------------------------------------------------------------------------

// Fixed record length values that are not a length.
inline constexpr int kNoFixedLength = -1;     // the kind has no fixed length
inline constexpr int kLengthOfBuiltLayout = -2;  // the length of the layout already built (VC)

// Buffer length of a kind's full structure that means "no data buffer" (DI).
inline constexpr int kNoBuffer = 0;

struct FileKind {
  int Index;                // the kind's number: its place in FileKindTags()
  const char* Tag;          // two letters
  const char* File;         // what the kind stands for
  int FixedRecordLength;    // bytes, or kNoFixedLength / kLengthOfBuiltLayout
  Layout FullLayout;        // empty when the kind has no full layout
  int BufferLength;         // buffer of the full structure (sum of widths unless stated)

  bool HasFullLayout() const { return !FullLayout.empty(); }
};

// The 29 kinds in list order (`FileKindTags`): CL, FE, VC, VT, VR, CA, EM, FS,
// CD, TB, AD, SC, SO, BI, VO, V2, DC, DI, TA, TD, HF, RD, LI, TF, TI, YE, NT,
// YG, CF.
std::span<const FileKind> FileKindTags();
// The kind index of `tag` (exact, upper-case letters), or -1.
int FindFileKind(std::string_view tag);
// The kind of index `index`; a bad index raises std::out_of_range naming it.
const FileKind& FileKindAt(int index);

// Kind indexes that other units name.
inline constexpr int kKindClient = 0;
inline constexpr int kKindFee = 1;
inline constexpr int kKindCaseReports = 2;
inline constexpr int kKindListReports = 3;
inline constexpr int kKindAllocationReports = 4;
inline constexpr int kKindCase = 5;
inline constexpr int kKindEmployee = 6;
inline constexpr int kKindFeeSplit = 7;
inline constexpr int kKindCaseDescription = 8;
inline constexpr int kKindCodeTable = 9;
inline constexpr int kKindCaseAddress = 10;
inline constexpr int kKindStatementCharacteristics = 11;
inline constexpr int kKindSystemOptions = 12;
inline constexpr int kKindBilling = 13;
inline constexpr int kKindSortWork = 14;
inline constexpr int kKindSecondSort = 15;
inline constexpr int kKindCalendar = 16;
inline constexpr int kKindDocketIndex = 17;
inline constexpr int kKindTransactionAudit = 18;
inline constexpr int kKindTransactionDescription = 19;
inline constexpr int kKindFeeHistory = 20;
inline constexpr int kKindReportData = 21;
inline constexpr int kKindTransactionRecords = 24;
inline constexpr int kKindEmployeeRates = 25;
inline constexpr int kKindNotes = 26;
inline constexpr int kKindGroupRates = 27;
inline constexpr int kKindConflicts = 28;

// --- Product file list --------------------------------------------------------------------

// An entry of the product file list: the file name with its tag behind ";"
// (`ProductFileNames`), the slot it is opened in (`ProductFileNumbers`), and
// the key number and unpacking that OpenProductFile uses.
struct ProductFile {
  int Code;
  const char* Entry;   // "YClient.qf;CL"; "" for the empty codes
  int Slot;            // 0 when the code has no slot
  int KeyNumber;       // -1 when OpenProductFile does not open the code
  bool AutoUnpack;

  bool OpenedByOpenProductFile() const { return KeyNumber >= 0; }
  // The file name without the tag ("YClient.qf").
  std::string_view FileName() const;
  // The tag after ";" ("CL"), or "" when the entry has none.
  std::string_view Tag() const;
};

inline constexpr int kFirstProductFileCode = 1;
inline constexpr int kLastProductFileCode = 21;

// Product file codes that other units name.
inline constexpr int kProductClient = 1;
inline constexpr int kProductCase = 2;
inline constexpr int kProductEmployee = 3;
inline constexpr int kProductFeeSplit = 4;
inline constexpr int kProductCaseDescription = 5;
inline constexpr int kProductCodeTable = 6;
inline constexpr int kProductCaseAddress = 7;
inline constexpr int kProductStatementCharacteristics = 8;
inline constexpr int kProductSystemOptions = 9;
inline constexpr int kProductFee = 10;
inline constexpr int kProductBilling = 11;
inline constexpr int kProductFeeHistory = 12;
inline constexpr int kProductBillingHistory = 13;
inline constexpr int kProductCalendar = 14;
inline constexpr int kProductTransactionDescription = 15;
inline constexpr int kProductEmployeeRates = 16;
inline constexpr int kProductNotes = 17;
inline constexpr int kProductGroupRates = 18;
inline constexpr int kProductConflicts = 21;

// Slots of the files opened by name rather than by OpenProductFile.
inline constexpr int kSlotEmployeeRates = 18;
inline constexpr int kSlotNotes = 19;
inline constexpr int kSlotGroupRates = 20;

// The entry of product file `code` (1-21); a code outside the list raises
// std::out_of_range naming it.
const ProductFile& ProductFileEntry(int code);
// `ProductFileNames`[code]: the entry text with its tag ("" for codes 16-20).
std::string_view ProductFileNames(int code);
// `ProductFileNumbers`[code]: the slot (codes 16-18 give 18, 19, 20).
int ProductFileNumbers(int code);

// --- Record formats of the product files ----------------------------------------------------

// Where each field of a product file lies, for every file the programs read:
// the full layout of its kind where it has one, otherwise the positions the
// programs read in its records. Every format covers its record without gaps.
struct RecordFormat {
  const char* FileName;  // as the product names it ("YEmpl.qf")
  int KindIndex;         // -1 for a file without a kind (MultCCA.QF)
  int RecordLength;
  Layout Fields;
};

std::span<const RecordFormat> ProductRecordFormats();
// The format of `fileName` (compared without regard to case), or nullptr.
const RecordFormat* FindRecordFormat(std::string_view fileName);
// The format of the files of kind `kindIndex`, or nullptr.
const RecordFormat* RecordFormatOfKind(int kindIndex);

// The coordinating-attorney file: client code at 5 and up to ten pairs of an
// attorney code (4 characters at 9i+3) and a percentage (5 characters at
// 9i+7, a decimal number), i = 1..10.
inline constexpr char kCoordinatingAttorneyFileName[] = "MultCCA.QF";
inline constexpr int kCoordinatingAttorneyPairs = 10;
inline constexpr int CoordinatingAttorneyCodePosition(int i) { return 9 * i + 3; }
inline constexpr int CoordinatingAttorneyPercentPosition(int i) { return 9 * i + 7; }

}  // namespace vexo::common
