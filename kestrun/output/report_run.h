// The output side of one run, assembled: the print engine's context and its
// page cursor, the loops' state, the printer device and the window preview, the delivery
// services, and the record loops and set-up stages bound to them. The
// processor's main program makes one and hands its loops and stages to the
// run controller; tests make one on a run state of their own.
#pragma once

#include <functional>
#include <memory>

#include "kestrun/families/loop_output.h"
#include "kestrun/families/run_report.h"
#include "kestrun/output/print_context.h"
#include "platform/printer/printer_device.h"
#include "kestrun/output/record_extras.h"
#include "kestrun/output/report_delivery.h"
#include "kestrun/output/window_preview.h"
#include "kestrun/setup/run_line.h"
#include "kestrun/setup/setup_stages.h"

namespace kestrun::output {

class ReportRun : public families::LoopOutput {
 public:
  struct Options {
    // Makes the printer of printer and PDF output (the window program gives
    // Qt Print Support's; PDF output only takes the page from it). Without
    // it a run on a printing device fails.
    std::function<std::unique_ptr<PrinterDevice>()> CreateDevice;
    // The e-mail delivery (default: EmailReport with the run's settings).
    std::function<EmailResult()> Email;
    // Fills the print engine's hooks of the parts that plug into it (notes
    // and rates, case addresses and labels, the delimited export) once the
    // set-up is complete, before the loop reads its first record.
    std::function<void(PrintContext&)> InstallExtras;
  };

  ReportRun(setup::RunState& state, setup::SettingReader readSetting, Options options = {});
  ~ReportRun() override;
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  PrintContext& Context() { return m_ctx; }
  families::LoopState& Loop() { return m_loop; }
  Delivery& DeliveryServices() { return m_delivery; }

  // The record loops of this build, each connecting the print engine to the
  // window it runs in first. `hooks` are the financial and allocation parts.
  families::FamilyLoops Loops(families::FinancialHooks hooks = {});
  // `stages` with the column headings of this run.
  setup::SetupStages WithOutputStages(setup::SetupStages stages);
  // Connects the print engine and the delivery to the window (the loops do
  // it; tests may call it themselves).
  void Attach(families::RunWindow& window);

  // --- LoopOutput ---------------------------------------------------------------------
  void StartDirectRow() override;
  std::string RowCell(int column, int line) override;
  void PrintDirectRow() override;
  void AddPercentBase(int column, std::int64_t value) override;
  void FinishClientCaseReport(families::LoopState& loop) override;
  void CloseTextOutput() override;
  void AbandonTextOutput() override;

 private:
  // The set-up results the print engine reads (names, labels, passes).
  void takeSetUp();

  setup::RunState& m_state;
  setup::SettingReader m_readSetting;
  Options m_options;
  PrintContext m_ctx;
  PageCursor m_cursor;  // where the loop's output stands
  families::LoopState m_loop;
  Delivery m_delivery;
  std::unique_ptr<PrinterDevice> m_device;
  std::unique_ptr<WindowPreview> m_preview;
  std::shared_ptr<RecordExtras> m_extras;  // notes, rates, addresses, labels, the export
};

}  // namespace kestrun::output
