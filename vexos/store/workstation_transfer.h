// Import and export between workstations: another workstation's report set
// of the same family opened beside this workstation's own, its report list,
// the copy of a report between the two sets with its duplicate-name prompt,
// and the load of another workstation's report for viewing or printing.
//
// States: no workstation --ImportMenuClick()--> workstation chosen (its set
// open when LoadWorkstationReports() could open it) --Clear()--> none.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/format_settings.h"
#include "vexos/store/report_definition.h"
#include "vexos/store/report_set.h"
#include "vexos/store/user_rights.h"
#include "vexos/store/workstation_names.h"

namespace vexo::store {

// `TImpExDupNameF` ("VEXO Import & Export"): shown while the name is in use
// in the destination set.
struct DuplicateNamePrompt {
  std::string caption;      // "VEXO Import & Export"
  std::string firstLabel;   // "'<name>' already exists in the destination VEXO set.  Please rename it ..."
  std::string secondLabel;  // "New Name for '<name>' :"
};
// Answers the new name, or nothing for Cancel.
using AskImportExportName = std::function<std::optional<std::string>(const DuplicateNamePrompt&)>;

enum class TransferOutcome {
  Done,       // the report was copied
  Refused,    // a check failed; its message was shown; nothing changed
  Cancelled,  // the name prompt was cancelled; nothing changed
  Failed,     // a set could not be read or written; its message was shown; nothing changed
};

// How the designer and the run preparation treat another workstation's report.
struct OtherWorkstationFlags {
  bool DesignViewOnly = false;       // View: every editing control disabled
  bool OtherWorkstationRun = false;  // Print: the run reads the other workstation's set
  std::string OtherWorkstationId;    // ... whose id the run line carries
  void Clear() { *this = OtherWorkstationFlags{}; }
};

class WorkstationTransfer {
 public:
  WorkstationTransfer(ReportFamily family, std::string dataFolder, std::string programFolder,
                      std::string ownWsid, common::FormatSettings settings = {});
  ~WorkstationTransfer();

  // ---- The other workstation ---------------------------------------------------------
  // `ImportMenuClick`: takes the workstation a menu item names and loads its
  // reports. `categoryCode` is the case manager category the own list shows.
  bool ImportMenuClick(const std::string& itemCaption, const std::string& categoryCode = {});
  // `LoadWorkstationReports`: opens the other set again and lists its
  // reports. A set that cannot be opened is reported ("... not found.") and
  // gives false; the strip then stays empty.
  bool LoadWorkstationReports(const std::string& categoryCode = {});
  // `Clear1Click`: forgets the other workstation and closes its set.
  void Clear();

  bool HasWorkstation() const { return !m_other.wsid.empty(); }
  const std::string& OtherWsid() const { return m_other.wsid; }
  const std::string& OtherWsidName() const { return m_other.name; }
  // The other set while it is open, else nullptr; its Reports() is the strip's list.
  ReportSet* OtherSet();

  // ---- The strip's selection and captions ------------------------------------------------
  // `ListBox2Click`.
  void SelectOther(int index);
  const ReportEntry* SelectedOther() const;
  // Its name with bytes A0 hex read as blanks, trailing blanks removed, and
  // its type digit (families t and r; -1 otherwise).
  std::string SelectedOtherName() const;
  int SelectedOtherType() const;

  // The strip's first label: the window caption + " reports for".
  static std::string StripCaption(const std::string& windowCaption);
  // `Import1Click`: "&Import '<name>' from <id>  <name>", "&View '<name>'",
  // "&Print '<name>'"; and the Export caption for the own selected report.
  std::string ImportCaption() const;
  std::string ViewCaption() const;
  std::string PrintCaption() const;
  std::string ExportCaption(const std::string& ownReportName) const;

  // ---- Import and export ---------------------------------------------------------------
  // `ImportBitBtnClick`: copies the selected other report into `own`;
  // `ExportBitBtnClick`: the own selected report into the other set. Every
  // check (room, design right, free number, name, the source still listed and
  // readable) comes before anything is written, and the writes are one
  // transaction of the destination: a failure leaves both sets as they were.
  // Afterwards the destination's list is rebuilt (the own list selects the
  // imported report).
  TransferOutcome Import(ReportSet& own, const UserRightFlags& rights, const AskImportExportName& askName);
  TransferOutcome Export(ReportSet& own, const UserRightFlags& rights, const AskImportExportName& askName);

  // ---- View and print ----------------------------------------------------------------------
  // `ViewBitBtnDragDrop`: loads the selected other report for the designer,
  // read-only (DesignViewOnly set).
  LoadOutcome ViewOtherReport(ReportDefinition& definition, OtherWorkstationFlags& flags);
  // `PrintImpBitBtnDragDrop`: loads it for a run from the other set
  // (OtherWorkstationRun, OtherWorkstationId). Refused without the family's
  // print right ("Your security rights ..."), which gives NotFound.
  LoadOutcome PrintOtherReport(ReportDefinition& definition, OtherWorkstationFlags& flags,
                               const UserRightFlags& rights);
  // The designer's title panel: name + "  (" + id + "  " + workstation name + ")".
  std::string ViewTitle() const;

 private:
  LoadOutcome loadOther(ReportDefinition& definition, const LoadOptions& options);

  ReportFamily m_family;
  std::string m_dataFolder;
  std::string m_programFolder;
  std::string m_ownWsid;
  common::FormatSettings m_settings;
  WorkstationItem m_other;
  std::unique_ptr<ReportSet> m_otherSet;
};

}  // namespace vexo::store
