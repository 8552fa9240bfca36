// The printing choices dialog without widgets (`TPrntDefF`): what each group
// and box of the window shows and whether it can be used, the handlers that
// keep them consistent, and the completion that checks the choices and
// leaves them in `PrintChoices`. The dialog window shows view() and sends
// the user's clicks here; the command line answers it the same way.
//
// States: closed --open()--> shown (false: the workstation's defaults were
// declined, nothing to run) --ok() true / cancel() / closeOtherwise()-->
// closed. ok() false keeps it shown, its refusal said; while the
// file-exists question is shown, ok() answers that question.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/date.h"
#include "common/format_settings.h"
#include "vexos/printing/print_choices.h"
#include "vexos/printing/print_folder_check.h"
#include "vexos/store/workstation_config.h"

namespace vexo::printing {

// What the dialog needs of the program run.
struct PrintChoicesEnvironment {
  std::string dataFolder;
  std::string programFolder;
  std::string wsid;
  common::Date workingDate;
  common::FormatSettings format;
  bool stackerManager = false;  // the manager runs for the report stacker (PrintChoicesStackMode 1)
  // The developer's trace is on and the program was started with "D": the
  // window says when it is made.
  bool traceCreation = false;
};

// Where the dialog's first values come from: the workstation's PRINT table
// (the window), or the built-in defaults (the command line, which gives
// every choice itself).
enum class ChoicesPreset { PrintTable, BuiltInDefaults };

// What the window shows.
struct PrintChoicesView {
  // " Print report to "
  bool destinationShown = true;
  Destination destination = Destination::None;
  bool printerDestinationEnabled = true;
  bool screenDestinationEnabled = true;
  // " Print file already exists - choose one: " (shown in place of the former)
  bool existsQuestionShown = false;
  ExistingFileAnswer existsAnswer = ExistingFileAnswer::Delete;
  // " Available printers "
  std::vector<std::string> printers;
  int selectedPrinter = -1;
  bool printerGroupEnabled = true;
  bool printerListEnabled = false;
  std::string noPrinterNote;  // said when no printer is installed
  // " Printer orientation "
  std::vector<std::string> orientations;
  int orientation = -1;
  bool orientationEnabled = false;
  // " Print to file format " and the two boxes
  bool formatShown = true;
  bool formatEnabled = false;
  FileFormat format = FileFormat::None;
  bool pdfChoiceEnabled = true;
  bool columnHeadersChecked = false;
  bool columnHeadersEnabled = false;
  bool emailChecked = false;
  bool emailEnabled = false;
  // " Path && filename  for print file "
  std::string name;
  bool nameEnabled = false;
  std::string folder;
  bool folderEnabled = false;
  std::string pathLabel;
  // The line under the file group: what keeps the chosen folder or name from
  // taking a print file (said as it is typed, before OK refuses it).
  std::string fileNote;
};

class PrintChoicesModel {
 public:
  PrintChoicesModel(PrintChoicesEnvironment environment, store::WorkstationConfig& config,
                    store::PrinterSource& printers, NameClock& clock, PrintChoices& choices);

  // ---- Opening and closing -----------------------------------------------------------------------------
  // `GetPrinterInfo` up to showing the window: the choices initialised for
  // `mode` (0, or 2 for a stack entry), preset for `reportClass`, the groups
  // filled. False when nothing is to be shown (the defaults were declined).
  bool open(int mode, int reportClass, ChoicesPreset preset = ChoicesPreset::PrintTable);
  // `OKBBClick`: the checks and the completion; true when the window closes.
  bool ok();
  // OK pressed in the window, before `ok`: a name typed into the edit keeps
  // the edit's rules (as leaving it would check and expand it), however OK
  // is reached (Enter in the edit, a click); false after saying why, and the
  // window stays. Names given otherwise (a run from the command line) are
  // not the edit's and keep only the checks of `ok`.
  bool confirmTypedName();
  // `CancelBBClick`.
  void cancel();
  // The window closed another way (close box, Escape): counts as cancel.
  void closeOtherwise();

  // ---- The user's choices ---------------------------------------------------------------------------------
  void chooseDestination(Destination destination);
  void chooseExistingFileAnswer(ExistingFileAnswer answer);
  void chooseFormat(FileFormat format);
  void chooseOrientation(int index);
  void choosePrinter(int index);
  // The check boxes; false when the box would not take the tick (said why).
  bool setEmail(bool checked);
  bool setColumnHeaders(bool checked);
  // The name edit: a typed character (a code point; false: refused, said
  // why), a new text (Windows-1252, as the core keeps text), leaving it (the
  // 8.3 rules and the star-plus rules; false keeps the focus there), and the
  // star-plus expansion alone.
  bool typeNameChar(char32_t typed);
  void setName(const std::string& text);
  bool leaveName();
  void expandStarPlus();
  // The folder list: a new folder (a path as the file system names it), and
  // leaving it for another control than Cancel or a destination (the folder
  // check; false puts the focus back).
  void setFolder(const std::string& folder);
  bool leaveFolder();

  const PrintChoicesView& view() const { return m_view; }
  const PrintChoices& choices() const { return m_choices; }
  int reportClass() const { return m_reportClass; }

 private:
  // Opening (print_choices_model.cpp).
  void initialize();
  bool getPrintTBInfo();
  void getDefaults();
  void showAvailablePrinters();
  void dataOrText();
  void reshow();
  void getNewPrintFileName();
  void setRadioButtonsAndEmail();
  void updatePathLabel();
  std::string fileNote() const;
  void setHeadersBox(bool checked);
  std::string firstPrinter() const;
  bool printersInstalled() const { return !m_view.printers.empty(); }
  // Completion (print_choices_completion.cpp).
  bool isAllDone();
  bool isDataOrTextOK();
  bool completeDestination();
  bool answerExistingFile();
  bool completeFile();
  bool takeNamedFile();
  bool takeFileAsItStands();
  bool claimScreenFile();
  bool completePdf();
  bool completeTextOrData(bool replaceExisting);
  bool takeSelectedPrinter();
  void raiseExistsQuestion();
  void setTextOrDataFlags();
  bool pdfWriterUsable();
  void clearOutput();
  // The 8.3 and star-plus rules of the name edit; false after saying why.
  bool nameShapeAllowed() const;

  PrintChoicesEnvironment m_env;
  store::WorkstationConfig& m_config;
  store::PrinterSource& m_printerSource;
  NameClock& m_clock;
  PrintChoices& m_choices;
  PrintFolderCheck m_folderCheck;
  PrintChoicesView m_view;
  int m_reportClass = 0;
  int m_callerMode = 0;
  bool m_settingBox = false;  // the dialog itself sets a check box: no message
};

}  // namespace vexo::printing
