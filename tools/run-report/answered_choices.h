// The printing choices answered from a request instead of the window: the
// choices model is opened on the built-in defaults and driven as a user
// would click it, so its checks and its completion (the print file made,
// the file-exists question) are the dialog's own.
#pragma once

#include "tools/run-report/run_front.h"
#include "vexos/designer/run_preparation.h"
#include "vexos/printing/print_choices_model.h"

namespace vexo::runfront {

class AnsweredPrintChoices : public printing::PrintChoicesSource {
 public:
  AnsweredPrintChoices(const RunRequest& request, printing::PrintChoicesEnvironment environment,
                       store::WorkstationConfig& config, store::PrinterSource& printers, printing::NameClock& clock)
      : m_request(request), m_env(std::move(environment)), m_config(config), m_printers(printers), m_clock(clock) {}

  void GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) override;

 private:
  bool answer(printing::PrintChoicesModel& model);
  bool answerFile(printing::PrintChoicesModel& model);
  bool answerPrinter(printing::PrintChoicesModel& model);
  // The column headers and e-mail boxes as the request asks.
  bool answerBoxes(printing::PrintChoicesModel& model);

  const RunRequest& m_request;
  printing::PrintChoicesEnvironment m_env;
  store::WorkstationConfig& m_config;
  store::PrinterSource& m_printers;
  printing::NameClock& m_clock;
};

// The header comment as the request gives it.
class AnsweredHeaderComment : public designer::HeaderCommentSource {
 public:
  explicit AnsweredHeaderComment(std::string comment) : m_comment(std::move(comment)) {}
  designer::HeaderCommentAnswer ask(const std::string&) override { return {m_comment, false, false}; }

 private:
  std::string m_comment;
};

}  // namespace vexo::runfront
