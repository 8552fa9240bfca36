// Case address rows: a cases report prints a record once per wanted address
// kind and, within a kind, once per case address; the rows feed printed
// reports, mailing labels and delimited exports alike.
#pragma once

// The kinds, in their fixed order: C the client's own address, S, A and H
// the addresses of the case address file CaseAddr.qf of types "S", "X" and
// any other type after "S".
//
// A pass: SelectAddressForPass fills the row of its first address; after
// the row's lines the print engine asks NextCaseAddress for the next one,
// until it answers false.

#include <string>

#include "kestrun/output/print_context.h"

namespace kestrun::output {

// What the address rows keep from row to row.
struct CaseAddressState {
  std::string LastAddressClient;  // client code (trimmed) of the last address row
  std::string LastAddressCase;    // case code (trimmed) of the last address row
  char PassKind = 'C';            // the kind of the pass being printed
};

// AddressPasses: the number of wanted address kinds, at least 1.
int AddressPassCount(const PrintContext& ctx);
// The kind letter of pass `pass` (1-based): the pass-th wanted kind in the
// order C, S, A, H; "C" when the report wants none.
char AddressKindOfPass(const PrintContext& ctx, int pass);

// SelectAddressForPass: chooses the address of `pass` and fills the row.
// Kind C leaves the row as loaded (printable); kinds S, A and H fill it from
// the case's first address of the kind (FillCaseAddressRow).
void SelectAddressForPass(PrintContext& ctx, CaseAddressState& rows, int pass, AddressState& address);

// FillCaseAddressRow: the case address after `address.Counter` records of
// the pass's kind for the row's case: sets Printable (the row shows it),
// Skip (a record of another kind, or one that fails the report's address
// ranges, was passed over) and More (further records of the case may
// follow). Raises from the record layer when the file cannot be read.
void FillCaseAddressRow(PrintContext& ctx, CaseAddressState& rows, char kind, AddressState& address);

// NextCaseAddress: after a row's lines, moves to the next case address of
// the pass and fills the row; false when the pass has no further row.
bool NextCaseAddress(PrintContext& ctx, CaseAddressState& rows, AddressState& address);

}  // namespace kestrun::output
