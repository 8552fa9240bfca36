// Where a run's output goes: the printing choices as the printing choices
// dialog leaves them (`PrintChoices`, one set per program run), the choices
// of the dialog's groups, and the interface through which the run
// preparation asks for them (the dialog, the command line, a test).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/paths/file_in_use.h"

namespace vexo::printing {

// " Print report to ": Printer, File, Screen, Exit without printing.
enum class Destination { None, Printer, File, Screen, Exit };
// " Print to file format ": Text, Data, PDF.
enum class FileFormat { None, Text, Data, Pdf };
// " Print file already exists - choose one: ".
enum class ExistingFileAnswer { Delete, Append, ChangeName, Printer, Screen, Exit };

// The destination codes of run line columns 16-18.
inline constexpr int kNoOutput = 0;         // cancelled or "Exit without printing"
inline constexpr int kFileOrScreen = 100;   // text or data file, or the screen
inline constexpr int kPrinterOrPdf = 255;   // printer or PDF file

// What run line columns 93-134 hold for output to the screen.
inline constexpr char kScreenPrintFile[] = "NONE (PRINTING TO SCREEN)";

struct PrintChoices {
  int DestinationCode = kNoOutput;
  int DialogMode = 0;         // 0 interactive, 1 a stack entry, 2 as passed for a stack entry
  bool ScreenOutput = false;
  std::string TimeName;       // the screen file's time name; empty otherwise
  // The screen file's hold from its making, handed to the run's processor
  // (platform/paths/file_in_use.h); none when no screen file was made here.
  std::shared_ptr<platform::paths::InUseLock> ScreenFileHold;
  std::string OutputFormat = "N";  // "N" printer or screen, "Y" text (or PDF) file, "D" data file
  std::string PrinterNumber = "10";  // run line columns 19-20
  std::string PrinterName;
  std::string PrintFile;      // full path; kScreenPrintFile for the screen; empty for the printer
  std::string PrintFileName;
  std::string PrintFileFolder;
  std::string PrintSize;      // "R" portrait, "C" landscape, "D" third choice
  std::string PageLen = "66";
  bool PdfRequested = false;
  // "Delete the existing file": the run's report takes the place of the
  // existing print file when the run succeeds (run line column 9).
  bool ReplaceExisting = false;
  // The empty print file the dialog made for this run, by device and inode
  // (0 and 0: it made none): the one file that a run that does not happen
  // takes away again.
  std::uint64_t MadeFileDevice = 0;
  std::uint64_t MadeFileInode = 0;
  bool EmailRequested = false;
  bool ColumnHeadersRequested = false;
  int PrinterIndex = 0;       // kept between calls
  bool ClosedByButton = false;
  bool StackEntryMode = false;
  bool DefaultsUsed = false;
  bool MultiLineLayout = false;  // set by the run preparation before the call
};

// `TPrntDefF.GetPrinterInfo`: asks where the report of `reportClass` goes
// and leaves the answer in `choices` (DestinationCode 0: nothing to run).
// `mode` is 0 for an interactive print, 2 for a report stacker entry.
class PrintChoicesSource {
 public:
  virtual ~PrintChoicesSource() = default;
  virtual void GetPrinterInfo(int mode, int reportClass, PrintChoices& choices) = 0;
};

// The clock and chance that time names and star-plus names are made of.
struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};
class NameClock {
 public:
  virtual ~NameClock() = default;
  // The system tick count in milliseconds, read as the signed 32-bit value
  // the product's names were made from (it wraps).
  virtual std::int32_t tickCount() = 0;
  virtual TimeOfDay now() = 0;
  // A random decimal digit "0" to "8".
  virtual char randomDigit() = 0;
};

// The machine's clock and a random generator seeded from it.
class SystemNameClock : public NameClock {
 public:
  std::int32_t tickCount() override;
  TimeOfDay now() override;
  char randomDigit() override;
};

}  // namespace vexo::printing
