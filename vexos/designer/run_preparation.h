// The run preparation (`PrepareRun`): once a definition is loaded for a
// print, it asks for the header comment and the printing choices, builds the
// run line, claims the Communication file with its first two lines, and
// makes the field specs the launcher matches. The questions go through two
// small interfaces, so the same preparation runs from the window, from the
// command line and from tests.
//
// A preparation either ends with a prepared run, or with PrintCancelled set
// and DesignPrintMode cleared and no Communication file left behind.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/paths/file_in_use.h"

#include "vexos/designer/design_model.h"
#include "vexos/designer/field_specs.h"
#include "vexos/printing/print_choices.h"
#include "vexos/session/session.h"

namespace vexo::designer {

// The header comment dialog (`THdrCommF`).
struct HeaderCommentAnswer {
  std::string comment;
  bool dontAsk = false;         // "Don't bother me about this - I don't use header comments"
  bool printCancelled = false;  // closed without OK and the cancel confirmed
};
class HeaderCommentSource {
 public:
  virtual ~HeaderCommentSource() = default;
  // Shows the dialog preset with `preset`.
  virtual HeaderCommentAnswer ask(const std::string& preset) = 0;
};

// What lasts from one preparation to the next for the whole program run.
struct RunProgramState {
  bool suppressHeaderPrompt = false;
  bool mainMenuRunDone = false;
  bool endProgram = false;  // a stacker run whose choices were cancelled
  printing::PrintChoices choices;
};

// What the program was started for, as far as a preparation cares.
struct RunPreparationContext {
  std::string dataFolder;
  std::string wsid;
  std::string workingDate;         // file date YYMMDD
  std::string otherWorkstationId;  // the set of another workstation's report being printed
  bool mainMenuExecution = false;  // third argument "X": one run per program run
  bool stackModify = false;        // a stack entry is being modified
  std::string storedHeaderComment; // that entry's header comment
  bool stackerExecute = false;     // the stacker hands a ready-made run line
  std::string stackerRunLine;      // VEXOS's third argument
  bool useBillingEmployee = false; // revenue allocated by billing employee

  static RunPreparationContext FromSession(const session::Session& session);
};

struct PreparedRun {
  std::string runLine;       // as the launcher sends it: blanks as 0x84, except for a stacker run
  std::string commFileName;  // in the data folder, holding lines 1-2
  // The holds of the Communication file and of the prepared definition
  // claimed before it (common/run_files/prepared_definition.h), from their
  // making until the launcher hands them to the processor.
  std::shared_ptr<platform::paths::InUseLock> commHold, definitionHold;
  FieldSpecTable fieldSpecs;
  std::string reportName;    // line 1 as written (CurrentReportName)
};

class RunPreparer {
 public:
  RunPreparer(RunPreparationContext context, HeaderCommentSource& header, printing::PrintChoicesSource& choices,
              RunProgramState& state, printing::NameClock& clock);

  // `PrepareRun` on the model loaded for a print or a stacker run.
  std::optional<PreparedRun> PrepareRun(DesignModel& model);

  // The hook the designer's loading calls; the prepared run lands in `out`.
  RunPreparation hook(std::optional<PreparedRun>& out);

 private:
  std::optional<PreparedRun> fail(DesignModel& model);
  bool screenFile(int reportClass, const std::string& setId);

  RunPreparationContext m_context;
  HeaderCommentSource& m_header;
  printing::PrintChoicesSource& m_choicesSource;
  RunProgramState& m_state;
  printing::NameClock& m_clock;
};

// The first two lines of the Communication file, each ended by CR LF: the
// report name (bytes above 128 as blanks; revenue allocation: 17 characters
// and the allocation letter) and the header comment with the annotation.
std::string CommFileHead(const std::string& reportName, store::ReportFamily family, bool byBillingEmployee,
                         const std::string& headerComment, const std::string& annotation);

}  // namespace vexo::designer
