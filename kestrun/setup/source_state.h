// What the run's data sources decide at set-up and what the field loaders
// keep while the record loops run: the report's fields per source group in
// the order the loaders test them, the field bindings and lookups, the
// calendar's key and start, the upper bound of a positioned walk, and the
// flags that tell later steps which derived values and files a report needs.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kestrun/setup/code_lookups.h"
#include "kestrun/setup/field_registry.h"
#include "kestrun/setup/run_fields.h"

namespace kestrun::setup {

// Where a loaded value goes while the run prints directly: the row being
// printed (the print engine's RowBuffer), by print column 1-26 and line.
// The run wires it to its print engine; without it nothing is written.
using RowCellWriter = std::function<void(int column, int line, const std::string& text)>;

// Mailing labels: the address types a report prints (C client, S statement,
// A alternate, H home).
struct LabelAddressTypes {
  bool Client = false;
  bool Statement = false;
  bool Alternate = false;
  bool Home = false;
  int Count = 0;                    // LabelAddressTypeCount
  bool AddressTypePresent = false;  // the report has the address type field T01
  bool CaseAddresses() const { return Statement || Alternate || Home; }
};

// Print cells that labels and the name join read: A01-A10 at 1-10, B01 at
// 11, the address type field at 12 (column -1 when the report lacks it).
using LabelFieldCells = std::array<CellPosition, 13>;

struct DataSourceState {
  // --- Field lists per source group (RunFields indexes, in test order) ---------------
  std::vector<int> ClientFieldIndex;    // A
  std::vector<int> CaseFieldIndex;      // B (and A01 when the client code comes from the case)
  std::vector<int> CaseDescFieldIndex;  // C
  std::vector<int> CaptionFieldIndex;   // D
  std::vector<int> FeeSplitFieldIndex;  // E
  std::vector<int> DocketFieldIndex;    // F of the docket family
  std::vector<int> FinancialFieldIndex; // F of the other families
  std::vector<int> TotalFieldIndex;     // X
  int ClientFieldCount() const { return static_cast<int>(ClientFieldIndex.size()); }
  int CaseFieldCount() const { return static_cast<int>(CaseFieldIndex.size()); }
  int FinancialFieldCount() const { return static_cast<int>(FinancialFieldIndex.size()); }
  int TotalFieldCount() const { return static_cast<int>(TotalFieldIndex.size()); }

  // --- Bindings and lookups (made by OpenFieldSources) --------------------------------
  std::unique_ptr<FieldRegistry> Registry;
  std::unique_ptr<CodeLookups> Lookups;  // holds the narrative code list
  bool NarrativeCodesBuilt = false;

  // --- Docket calendar -----------------------------------------------------------------
  // 1 read by client and case (keys 2 and 3), 15 by attorney (key 4), 19 by
  // date (key 1); -1 before set-up. Also called CalendarKeyKind.
  int CalendarKeyStart = -1;
  int CalendarKeyNumber = 2;        // the calendar file's key path
  bool CalendarStartKeyUsed = false; // positioned at a start key (else at the first record)

  // --- A positioned walk (client file, calendar file) -----------------------------------
  bool UpperBoundActive = false;
  std::string UpperBoundKey;

  // --- What the report's fields need ----------------------------------------------------
  bool FeeBudgetWanted = false;          // X91, X92 in a cases report
  bool CostBudgetWanted = false;         // X93, X94 in a cases report
  bool LastFeeDateWanted = false;        // B29
  bool LastPaymentDateWanted = false;    // B28
  bool LastBillingDateWanted = false;    // B40
  bool BillingStatusRanged = false;      // B18 has a range
  bool BillingDateUsed = false;          // transactions: F02 or X02
  bool BillingDateRanged = false;        // ... with a simple range
  bool BillingDateExcluded = false;      // ... that is an exclude range
  bool RealizationFeesNeeded = false;    // billing realization columns X71-X78
  int RateFieldNumber = -1;              // revenue allocation: 20 or 21
  // Per run field: the transaction source of an X column (B, P, A, R; F for
  // fee columns) and whether it is a payment column (X31-X38).
  std::array<char, kRunFieldCount> TotalSource{};
  std::array<bool, kRunFieldCount> PaymentColumn{};
  int FeeColumnsPrepared = 0;
  int BillingColumnsPrepared = 0;

  // --- Names and labels (cases) -----------------------------------------------------------
  bool JoinClientNames = false;  // A03 printed right after A02 on the same line
  CellPosition FirstNameCell;    // A02
  CellPosition LastNameCell;     // A03
  LabelAddressTypes Labels;
  LabelFieldCells LabelFieldPositions{};

  // --- The loaders' destination while printing directly --------------------------------------
  RowCellWriter WriteRowCell;
};

}  // namespace kestrun::setup
