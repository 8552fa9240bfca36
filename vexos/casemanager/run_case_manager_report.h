// RunCaseManagerReport: a case manager report run inside the report manager,
// from its stored definition to its delivery: the template's description
// files read into the field catalogue, the definition shown to it (as the
// designer shows it), the records read, sorted and laid out on pages, and
// the output printed, saved as PDF (and handed to the emailer), written to
// a text or data file, or shown in the viewer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/date.h"
#include "platform/printer/printer_device.h"
#include "vexos/casemanager/line_writers.h"
#include "vexos/casemanager/print_choices.h"
#include "vexos/session/session.h"
#include "vexos/store/manager_file_table.h"
#include "vexos/store/report_definition.h"

namespace vexo::casemanager {

// What the run reaches outside itself; every member has a default.
struct CaseManagerServices {
  // The printer (Qt Print Support); also gives PDF output its page.
  std::function<std::unique_ptr<platform::printer::PrinterDevice>()> makePrinter;
  // The PDF writer's document (class activation of VELLUMPRESS).
  std::function<PdfDocumentPtr()> createPdfDocument;
  // Today, for the page headers.
  std::function<common::Date()> today;
  // A Host value of the workstation (the viewer and emailer programs).
  std::function<std::string(const std::string& name)> readHostValue;
  // Shows a finished PDF file (default ShowPdf); false when it could not.
  std::function<bool(const std::string& file)> showPdf;
  // Keeps the window alive while the emailer is waited for.
  std::function<void()> pump;
  // The record-file table the run opens its files in (default: its own).
  // Only the engine's slots (11-17, 30, 99-150) are used and closed again.
  store::ManagerFileTable* files = nullptr;
};

enum class CaseManagerOutcome {
  Delivered,  // the output was made (and shown or handed on as asked)
  NoData,     // no record passed the ranges: the user was told, nothing was made
  Failed,     // the user was told why; nothing is reported as made
};

struct CaseManagerRun {
  const session::Session& session;
  store::ReportDefinition definition;  // as loaded from the report set
  std::string reportName;              // the report's entry in the manager's list
  std::string templateId;              // CaseManagerTemplateId: the report's category
  CaseManagerPrintChoices choices;
};

// Runs the report. Messages go through the UI service. Whatever ends the
// run, every record-file slot it opened is closed again.
CaseManagerOutcome RunCaseManagerReport(const CaseManagerRun& run, const CaseManagerServices& services = {});

// The screen file of a run: "VM" + time name + workstation id + ".97" in `folder`.
std::string CaseManagerScreenFile(const std::string& folder, const std::string& timeName, const std::string& wsid);

}  // namespace vexo::casemanager
