// The 257 catalogue entries and the fields each of them registers.
#include "kestrun/setup/field_catalogue.h"

#include <array>
#include <stdexcept>
#include <string>

namespace kestrun::setup {

using vexo::common::FieldClass;
using vexo::common::FileKindAt;
using vexo::common::FindLayoutField;
using vexo::common::ReportFamily;

namespace {

// Headings are quoted exactly, with their leading and trailing blanks.
const std::array<TCode, kCatalogueSize> kCatalogue{{
    {"A01", "Cl Code", 5, 7, 0},  // 1
    {"A02", "fn", 18, 30, 0},  // 2
    {"A03", "ln", 48, 40, 0},  // 3
    {"A04", "2nd name", 88, 60, 0},  // 4
    {"A05", "addr 1", 148, 60, 0},  // 5
    {"A06", "addr 2", 208, 60, 0},  // 6
    {"A07", "city", 268, 30, 0},  // 7
    {"A08", "st", 298, 30, 0},  // 8
    {"A09", "tel 1", 328, 20, 0},  // 9
    {"A10", "tel 2", 348, 20, 0},  // 10
    {"A11", "Off*Cd ", 368, 2, 0},  // 11
    {"A20", "Off nm         ", 12, 30, 0},  // 12
    {"A12", "CCA ", 370, 4, 0},  // 13
    {"A23", "CCA Name", 12, 36, 0},  // 14
    {"A13", "Cli*Tp1", 374, 2, 0},  // 15
    {"A21", "Cl tp1 desc", 12, 30, 0},  // 16
    {"A14", "Cli*Tp2", 376, 2, 0},  // 17
    {"A22", "Cl tp2 desc", 12, 30, 0},  // 18
    {"A15", "Cli*Brc", 378, 2, 0},  // 19
    {"A16", "Cli*Tax", 380, 1, 0},  // 20
    {"A17", "Cli*Fc ", 381, 1, 0},  // 21
    {"A18", "Cli*Abf", 384, 3, 0},  // 22
    {"A19", "Client*Thrsh ", 387, 5, 0},  // 23
    {"B01", " Ca sfx", 12, 7, 0},  // 24
    {"B02", "Alt ID", 19, 20, 0},  // 25
    {"B03", "Abf", 39, 3, 0},  // 26
    {"B04", "ln 1 data", 42, 50, 0},  // 27
    {"C02", "ln 2 data", 21, 50, 0},  // 28
    {"C03", "ln 3 data", 21, 50, 0},  // 29
    {"C04", "ln 4 data", 21, 50, 0},  // 30
    {"C05", "ln 5 data", 21, 50, 0},  // 31
    {"C06", "ln 6 data", 21, 50, 0},  // 32
    {"C07", "ln 7 data", 21, 50, 0},  // 33
    {"C08", "ln 8 data", 21, 50, 0},  // 34
    {"C09", "ln 9 data", 21, 50, 0},  // 35
    {"C10", "ln 10 data", 21, 50, 0},  // 36
    {"C11", "ln 11 data", 21, 50, 0},  // 37
    {"C12", "ln 12 data", 21, 50, 0},  // 38
    {"C13", "ln 13 data", 21, 50, 0},  // 39
    {"C14", "ln 14 data", 21, 50, 0},  // 40
    {"C15", "ln 15 data", 21, 50, 0},  // 41
    {"C16", "ln 16 data", 21, 50, 0},  // 42
    {"C17", "ln 17 data", 21, 50, 0},  // 43
    {"C18", "ln 18 data", 21, 50, 0},  // 44
    {"C19", "ln 19 data", 21, 50, 0},  // 45
    {"C20", "ln 20 data", 21, 50, 0},  // 46
    {"D01", "ln 1 capt", 0, 25, 0},  // 47
    {"D02", "ln 2 capt", 0, 25, 0},  // 48
    {"D03", "ln 3 capt", 0, 25, 0},  // 49
    {"D04", "ln 4 capt", 0, 25, 0},  // 50
    {"D05", "ln 5 capt", 0, 25, 0},  // 51
    {"D06", "ln 6 capt", 0, 25, 0},  // 52
    {"D07", "ln 7 capt", 0, 25, 0},  // 53
    {"D08", "ln 8 capt", 0, 25, 0},  // 54
    {"D09", "ln 9 capt", 0, 25, 0},  // 55
    {"D10", "ln 10 capt", 0, 25, 0},  // 56
    {"D11", "ln 11 capt", 0, 25, 0},  // 57
    {"D12", "ln 12 capt", 0, 25, 0},  // 58
    {"D13", "ln 13 capt", 0, 25, 0},  // 59
    {"D14", "ln 14 capt", 0, 25, 0},  // 60
    {"D15", "ln 15 capt", 0, 25, 0},  // 61
    {"D16", "ln 16 capt", 0, 25, 0},  // 62
    {"D17", "ln 17 capt", 0, 25, 0},  // 63
    {"D18", "ln 18 capt", 0, 25, 0},  // 64
    {"D19", "ln 19 capt", 0, 25, 0},  // 65
    {"D20", "ln 20 capt", 0, 25, 0},  // 66
    {"B05", "Ra1 ", 92, 4, 0},  // 67
    {"B30", "Ra1 nm", 8, 36, 0},  // 68
    {"B06", "Ra2 ", 96, 4, 0},  // 69
    {"B31", "Ra2 nm", 8, 36, 0},  // 70
    {"B07", "Ra3 ", 100, 4, 0},  // 71
    {"B32", "Ra3 nm", 8, 36, 0},  // 72
    {"B08", "Dpt*Cd ", 104, 2, 0},  // 73
    {"B33", "Dpt Nm", 7, 30, 0},  // 74
    {"B09", "Cas*Tp1", 106, 2, 0},  // 75
    {"B34", "Ca T1", 7, 30, 0},  // 76
    {"B10", "Cas*Tp2", 108, 2, 0},  // 77
    {"B35", "Ca T2", 7, 30, 0},  // 78
    {"B11", "Cas*Tp3", 110, 2, 0},  // 79
    {"B36", "Ca T3", 7, 30, 0},  // 80
    {"B12", "Cas*Tax", 112, 1, 0},  // 81
    {"B13", "Cas*Fc ", 113, 1, 0},  // 82
    {"B14", "Stm*Msg", 114, 2, 0},  // 83
    {"B37", "St Msg", 7, 120, 0},  // 84
    {"B15", "Fee*Bcc", 116, 1, 0},  // 85
    {"B16", "Cst*Bcc", 117, 1, 0},  // 86
    {"B17", "Bil*St1", 118, 1, 0},  // 87
    {"B18", "Bil*St2", 119, 1, 0},  // 88
    {"B19", "Cas*Brc", 120, 2, 0},  // 89
    {"B20", "Ret*Cd ", 122, 2, 0},  // 90
    {"B21", " Case * Thrsh", 144, 8, 0},  // 91
    {"B22", "  Fee Budget", 147, 12, 0},  // 92
    {"B23", " Cost Budget", 153, 12, 0},  // 93
    {"B24", "Ret Min", 159, 8, 0},  // 94
    {"B25", "Opened  ", 163, 6, 0},  // 95
    {"B26", "Closed  ", 181, 6, 0},  // 96
    {"B27", "Last pst", 169, 6, 0},  // 97
    {"B28", "Last pmt", 175, 6, 0},  // 98
    {"B29", "Last fee", 0, 6, 0},  // 99
    {"E01", "Dummy Code    ", 1, 14, 0},  // 100
    {"E05", "  R fee %", 29, 9, 0},  // 101
    {"E06", " R cost %", 36, 9, 0},  // 102
    {"F12", "   Actual Fee $", 0, 15, 0},  // 103
    {"F14", " Billable Fee $", 0, 15, 0},  // 104
    {"F18", " Write Dn Fee $", 0, 15, 0},  // 105
    {"F16", " Write Up Fee $", 0, 15, 0},  // 106
    {"F11", "  Act Fee Hrs", 0, 13, 0},  // 107
    {"F13", "Billble F Hrs", 0, 13, 0},  // 108
    {"F17", "Wr Dn Fee Hrs", 0, 13, 0},  // 109
    {"F15", "Wr Up Fee Hrs", 0, 13, 0},  // 110
    {"F10", "Billd Fee Hrs", 0, 13, 0},  // 111
    {"F22", " Actual D Cst $", 0, 15, 0},  // 112
    {"F24", "Billble D Cst $", 0, 15, 0},  // 113
    {"F28", "Wr Dn Dir Cst $", 0, 15, 0},  // 114
    {"F26", "Wr up Dir Cst $", 0, 15, 0},  // 115
    {"F32", " Actual I Cst $", 0, 15, 0},  // 116
    {"F34", "Billble I Cst $", 0, 15, 0},  // 117
    {"F38", "Wr dn Ind Cst $", 0, 15, 0},  // 118
    {"F36", "Wr up Ind Cst $", 0, 15, 0},  // 119
    {"X21", "     Fee Bill $", 0, 15, 0},  // 120
    {"X22", "   D Cst Bill $", 0, 15, 0},  // 121
    {"X23", "   I Cst Bill $", 0, 15, 0},  // 122
    {"X27", " Tot Cst Bill $", 0, 15, 0},  // 123
    {"X24", " Fin Chg Bill $", 0, 15, 0},  // 124
    {"X25", "   S Tax Bill $", 0, 15, 0},  // 125
    {"X26", "     Ret Bill $", 0, 15, 0},  // 126
    {"X28", "   Total Bill $", 0, 15, 0},  // 127
    {"X31", "  Fee Payment $", 0, 15, 0},  // 128
    {"X32", "  Dir Cst Pmt $", 0, 15, 0},  // 129
    {"X33", "  Ind Cst Pmt $", 0, 15, 0},  // 130
    {"X37", "  Tot Cst Pmt $", 0, 15, 0},  // 131
    {"X34", "  Fin Chg Pmt $", 0, 15, 0},  // 132
    {"X35", "    S Tax Pmt $", 0, 15, 0},  // 133
    {"X36", "  Ret Payment $", 0, 15, 0},  // 134
    {"X38", "    Total Pmt $", 0, 15, 0},  // 135
    {"X11", "      Fee Adj $", 0, 15, 0},  // 136
    {"X12", "  Dir Cst Adj $", 0, 15, 0},  // 137
    {"X13", "  Ind Cst Adj $", 0, 15, 0},  // 138
    {"X17", "  Tot Cst Adj $", 0, 15, 0},  // 139
    {"X14", "  Fin Chg Adj $", 0, 15, 0},  // 140
    {"X15", "    S Tax Adj $", 0, 15, 0},  // 141
    {"X16", "      Ret Adj $", 0, 15, 0},  // 142
    {"X18", "    Total Adj $", 0, 15, 0},  // 143
    {"X41", "   Fee Ret Tr $", 0, 15, 0},  // 144
    {"X42", "    D Cost RT $", 0, 15, 0},  // 145
    {"X43", "    I Cost RT $", 0, 15, 0},  // 146
    {"X47", "  Tot Cost RT $", 0, 15, 0},  // 147
    {"X44", "   Fin Chg RT $", 0, 15, 0},  // 148
    {"X45", "     S Tax RT $", 0, 15, 0},  // 149
    {"X46", "  Retainer RT $", 0, 15, 0},  // 150
    {"F41", "   Trust Debits", 0, 15, 0},  // 151
    {"F42", "  Trust Credits", 0, 15, 0},  // 152
    {"F43", "  Trust Balance", 0, 15, 0},  // 153
    {"X51", "        Fee A/R", 0, 15, 0},  // 154
    {"X52", "   Dir Cost A/R", 0, 15, 0},  // 155
    {"X53", "   Ind Cost A/R", 0, 15, 0},  // 156
    {"X57", " Total Cost A/R", 0, 15, 0},  // 157
    {"X54", " Fin Charge A/R", 0, 15, 0},  // 158
    {"X55", "  Sales Tax A/R", 0, 15, 0},  // 159
    {"X56", "   Retainer A/R", 0, 15, 0},  // 160
    {"X58", "      Total A/R", 0, 15, 0},  // 161
    {"F19", " Fee Unbilled $", 0, 15, 0},  // 162
    {"F29", "  Dir Cst Unb $", 0, 15, 0},  // 163
    {"F39", "  Ind Cst Unb $", 0, 15, 0},  // 164
    {"F49", "  Tot Cst Unb $", 0, 15, 0},  // 165
    {"F59", "               ", 0, 15, 0},  // 166
    {"F69", "               ", 0, 15, 0},  // 167
    {"F79", " Tot Unbilled $", 0, 15, 0},  // 168
    {"X61", "   Ret Balance", 0, 15, 0},  // 169
    {"X71", "  Fee Bill Real", 0, 30, 0},  // 170
    {"X72", " Dir Cst B Real", 0, 30, 0},  // 171
    {"X73", " Ind Cst B Real", 0, 30, 0},  // 172
    {"X77", " Tot Cst B Real", 0, 30, 0},  // 173
    {"X78", "Total Bill Real", 0, 30, 0},  // 174
    {"X91", "Remaining F Bdg", 0, 15, 0},  // 175
    {"X92", " % Fee Bdg used", 0, 30, 0},  // 176
    {"X93", "Remaining C Bdg", 0, 15, 0},  // 177
    {"X94", " % Cst Bdg used", 0, 30, 0},  // 178
    {"X81", "  Fee Coll Real", 0, 30, 0},  // 179
    {"X82", " Dir Cst C Real", 0, 30, 0},  // 180
    {"X83", " Ind Cst C Real", 0, 30, 0},  // 181
    {"X87", " Tot Cst C Real", 0, 30, 0},  // 182
    {"X88", "Total Coll Real", 0, 30, 0},  // 183
    {"B00", "               ", 140, 4, 0},  // 184
    {"X99", "Unapplied", 0, 15, 0},  // 185
    {"T01", "Add*Typ", 19, 1, 0},  // 186
    {"Z99", "               ", 0, 7, 0},  // 187
    {"dF01", "Date", 23, 6, 0},  // 188
    {"dF02", "    Time", 29, 4, 0},  // 189
    {"dF20", "Atty*code", 19, 4, 0},  // 190
    {"dF21", "Attorney name", 8, 36, 0},  // 191
    {"dF22", "Att*Cl ", 52, 2, 0},  // 192
    {"dF23", "Atty class desc", 7, 30, 0},  // 193
    {"dF24", "Att*Dpt", 50, 2, 0},  // 194
    {"dF25", "Atty dept name", 7, 30, 0},  // 195
    {"dF10", "Itm*Cd1", 46, 2, 0},  // 196
    {"dF11", "Itm*Cd2", 48, 2, 0},  // 197
    {"dF30", "Item note", 610, 60, 0},  // 198
    {"dF31", "Item desc", 58, 492, 0},  // 199
    {"dF12", "Pl*Cd", 50, 2, 0},  // 200
    {"dF32", "Place name", 550, 60, 0},  // 201
    {"dF33", "Opposing Atty", 670, 60, 0},  // 202
    {"dF40", "Entry*Date", 52, 6, 0},  // 203
    {"dF26", "Item 1 Desc", 7, 30, 0},  // 204
    {"dF27", "Item 2 Desc", 7, 30, 0},  // 205
    {"dF28", "Place Desc", 7, 30, 0},  // 206
    {"tF01", "Trans*Date", 20, 6, 0},  // 207
    {"tF02", "Billing*Date", 20, 6, 0},  // 208
    {"tF03", "Entry*Date", 31, 6, 0},  // 209
    {"tF09", "D/I", 26, 1, 0},  // 210
    {"tF04", "F*Gp", 38, 2, 0},  // 211
    {"tF05", "Group code Desc", 7, 30, 0},  // 212
    {"tF06", "Trans Desc", 7, 60, 0},  // 213
    {"tF07", " Invoice", 65, 8, 0},  // 214
    {"tF08", "HN*DR", 37, 1, 0},  // 215
    {"tF20", "Act*Emp", 27, 4, 0},  // 216
    {"tF21", "Act emp name", 8, 36, 0},  // 217
    {"tF22", "Act*Cls", 52, 2, 0},  // 218
    {"tF23", "Act emp cl desc", 7, 30, 0},  // 219
    {"tF24", "Act*Dpt", 50, 2, 0},  // 220
    {"tF25", "Act emp dept nm", 7, 30, 0},  // 221
    {"tF26", "Bil*Emp", 51, 4, 0},  // 222
    {"tF27", "Bil emp name", 8, 36, 0},  // 223
    {"tF28", "Bil*Cls", 52, 2, 0},  // 224
    {"tF29", "Bil emp cl desc", 7, 30, 0},  // 225
    {"tF30", "Bil*Dpt", 50, 2, 0},  // 226
    {"tF31", "Bil emp dept nm", 7, 30, 0},  // 227
    {"tF41", "Effective*Bill Rate", 0, 15, 0},  // 228
    {"tF42", "Apparent*Bill Rate", 0, 15, 0},  // 229
    {"tX01", "Date", 20, 6, 0},  // 230
    {"tX02", "Billing*Date", 20, 6, 0},  // 231
    {"tX03", "Entry*Date", 26, 6, 0},  // 232
    {"tX04", "Gr*Cd", 33, 2, 0},  // 233
    {"tX05", "Group code Desc", 7, 30, 0},  // 234
    {"tX06", "Trans Desc", 7, 60, 0},  // 235
    {"tX07", " Invoice", 71, 8, 0},  // 236
    {"tX09", "Frz", 33, 1, 0},  // 237
    {"tX40", "Unapplied", 0, 15, 0},  // 238
    {"A99", "Act", 384, 1, 0},  // 239
    {"rX11", "    Bill Rate", 0, 45, 0},  // 240
    {"rX12", "  Collct Rate", 0, 45, 0},  // 241
    {"rX21", "Bill Var", 0, 45, 0},  // 242
    {"rX22", "Coll Var", 0, 45, 0},  // 243
    {"rX23", "Coll %", 0, 45, 0},  // 244
    {"G01", "Del Acct Notes", 0, 60, 0},  // 245
    {"G02", "    Case Notes", 0, 60, 0},  // 246
    {"rF32", "  UnBlld Act $", 0, 15, 0},  // 247
    {"rF34", " UnBlld Blbl $", 0, 15, 0},  // 248
    {"rF38", " UnBlld W Dn $", 0, 15, 0},  // 249
    {"rF36", " UnBlld W Up $", 0, 15, 0},  // 250
    {"rF31", "    UnB Act H", 0, 13, 0},  // 251
    {"rF33", "   UnB Blbl H", 0, 13, 0},  // 252
    {"rF37", "   UnB W Dn H", 0, 13, 0},  // 253
    {"rF35", "   UnB W Up H", 0, 13, 0},  // 254
    {"rF26", "Standard Rate", 0, 15, 0},  // 255
    {"tF99", "   Table Rate", 0, 13, 0},  // 256
    {"B40", "Last bil", 20, 6, 0},  // 257
}};

namespace pf = vexo::common;  // the product file codes

// Marks a field with no fixed index of its own; it goes last in each FieldSource that FromLayout
// and Text build unless a caller passes an index, as the fee and billing tables and the fee split
// entries E01, E05 and E06 (0, 1, 2) do.
constexpr int kNextFree = -1;

// A field of a file with a full layout, as the layout places it; packed
// fields are read without decimals (hundredths as whole numbers).
FieldSource FromLayout(int productFile, int kind, const char* name, int fixedIndex = kNextFree) {
  // The name is looked up in the full layout of the file kind, so position, width and class come
  // from that layout and not from the catalogue entry's own numbers.
  const auto* field = FindLayoutField(FileKindAt(kind).FullLayout, name);
  // A misspelled or missing name fails here, while the registration is built, instead of later as
  // a wrong column.
  if (field == nullptr) throw std::logic_error(std::string("No layout field ") + name);
  // The name stored is the layout's own field name, not the caller's string. The 0 in sixth place
  // is the decimal count, so packed amounts come back as hundredths.
  return {productFile, field->Name, field->Position, field->Width, field->Class, 0, fixedIndex};
}

// Each wrapper pairs one product file code with its matching kind; the code tags the file that is
// read and the kind chooses the layout, so the two must agree.
FieldSource Client(const char* name) { return FromLayout(pf::kProductClient, vexo::common::kKindClient, name); }
FieldSource Case(const char* name) { return FromLayout(pf::kProductCase, vexo::common::kKindCase, name); }
// Used by the docket calendar entries and, in docket calendar reports, by client columns A03 and
// A04.
FieldSource Calendar(const char* name) {
  return FromLayout(pf::kProductCalendar, vexo::common::kKindCalendar, name);
}

// The fee file's fields stand at fixed indexes of its structure.
FieldSource Fee(const char* name) {
  // Maps each fee field name to its fixed index. Index 10 has no entry, so no fee field can be
  // asked for at that index.
  static constexpr std::array<std::pair<const char*, int>, 16> kIndexes{{{"ClientCode", 1},
                                                                         {"CaseSuffix", 2},
                                                                         {"TrType", 3},
                                                                         {"TrDate", 4},
                                                                         {"SubType", 5},
                                                                         {"ActEmp", 6},
                                                                         {"EntryDate", 7},
                                                                         {"HNDR", 8},
                                                                         {"GroupCode", 9},
                                                                         {"ActHrs", 11},
                                                                         {"ActAmt", 12},
                                                                         {"BilHrs", 13},
                                                                         {"BilAmt", 14},
                                                                         {"BilEmp", 15},
                                                                         {"Invoice", 16},
                                                                         {"Sequence", 17}}};
  // Linear search; wrapping the table name in string_view compares the text rather than the
  // pointers. A name in the table still needs a layout field of the same name, or FromLayout
  // throws.
  for (const auto& [field, index] : kIndexes)
    if (std::string_view(field) == name) return FromLayout(pf::kProductFee, vexo::common::kKindFee, name, index);
  // Reached for any name the table lacks, even if the fee layout has such a field.
  throw std::logic_error(std::string("No fee index for ") + name);
}

// The billing file's fields, at fixed indexes, where its record format
// places them.
FieldSource Bill(const char* name) {
  // Billing indexes 6, 14 and 15 have no entry, so no billing field maps to them.
  static constexpr std::array<std::pair<const char*, int>, 14> kIndexes{{{"ClientCode", 1},
                                                                         {"CaseSuffix", 2},
                                                                         {"TrType", 3},
                                                                         {"TrDate", 4},
                                                                         {"EntryDate", 5},
                                                                         {"GroupCode", 7},
                                                                         {"Fee", 8},
                                                                         {"DirCst", 9},
                                                                         {"IndCst", 10},
                                                                         {"FinChg", 11},
                                                                         {"SalesTax", 12},
                                                                         {"Ret", 13},
                                                                         {"Invoice", 16},
                                                                         {"Sequence", 17}}};
  // Unlike Fee, the billing field is found in the billing record format, not in a full layout.
  const auto* field = FindLayoutField(vexo::common::RecordFormatOfKind(vexo::common::kKindBilling)->Fields, name);
  // When the format has no such field, field is null and the loop never returns, so a name missing
  // from either the format or the table ends at the same error below. Example: "Fee" is in the
  // table at 8, so with a format field it returns index 8.
  for (const auto& [fieldName, index] : kIndexes)
    if (field != nullptr && std::string_view(fieldName) == name)
      return {pf::kProductBilling, field->Name, field->Position, field->Width, field->Class, 0, index};
  // Thrown both for names outside the table and for names the billing record format lacks.
  throw std::logic_error(std::string("No billing index for ") + name);
}

// Plain text at a caller-given position and width, with 0 decimals and no fixed index; used for
// employee, code table, description and caption fields.
FieldSource Text(int productFile, const char* name, int position, int width) {
  return {productFile, name, position, width, FieldClass::Text, 0, kNextFree};
}

// Employee and code table fields that lookups fill.
FieldSource EmployeeName() { return Text(pf::kProductEmployee, "FullName", 12, 35); }
// Class code at 49 and department code at 47, each two characters wide, in the employee record.
FieldSource EmployeeClass() { return Text(pf::kProductEmployee, "ClassCode", 49, 2); }
FieldSource EmployeeDept() { return Text(pf::kProductEmployee, "DeptCode", 47, 2); }
// Every code table text starts at position 12; only the width changes, from 30 for names and
// descriptions up to 120 for statement messages and group descriptions.
FieldSource TableText(const char* name, int width) { return Text(pf::kProductCodeTable, name, 12, width); }

// Slot 0 stays blank because the first description line is the case field DescLine1 (B04); C02-C20
// index n-1, so C02 takes "DescLine2" and C20 "DescLine20".
constexpr std::array<const char*, 20> kDescLines{
    "",           "DescLine2",  "DescLine3",  "DescLine4",  "DescLine5",  "DescLine6",  "DescLine7",
    "DescLine8",  "DescLine9",  "DescLine10", "DescLine11", "DescLine12", "DescLine13", "DescLine14",
    "DescLine15", "DescLine16", "DescLine17", "DescLine18", "DescLine19", "DescLine20"};
// D01-D20 take slot n-1 and lie 25 characters apart from 1854: D01 at 1854, D02 at 1879, D20 at
// 1854 + 25 * 19 = 2329.
constexpr std::array<const char*, 20> kDescCaps{
    "DescCap1",  "DescCap2",  "DescCap3",  "DescCap4",  "DescCap5",  "DescCap6",  "DescCap7",
    "DescCap8",  "DescCap9",  "DescCap10", "DescCap11", "DescCap12", "DescCap13", "DescCap14",
    "DescCap15", "DescCap16", "DescCap17", "DescCap18", "DescCap19", "DescCap20"};

// The code's number: its last two digits.
int NumberOf(std::string_view code) {
  // Needs at least two characters with the last two digits, since nothing checks them. Examples:
  // "B29" gives 29, "dF20" gives 20, "X99" gives 99, "B00" gives 0.
  return (code[code.size() - 2] - '0') * 10 + (code[code.size() - 1] - '0');
}

// Compares text against each listed code in turn, so a code matches only in full: "tX40" does not
// match "X40".
bool In(std::string_view code, std::initializer_list<const char*> codes) {
  for (const char* c : codes)
    if (code == c) return true;
  return false;
}

// The employee and code table fields of an attorney or employee column
// (numbers 20-25 of the docket calendar and of the activity employee, 26-31
// of the billable employee).
void AddEmployeeColumn(Registration& r, FieldSource codeField, int step) {
  // The code field always comes first, and fields are appended, so the caller must start with an
  // empty list. Step 0 (numbers 20 and 26) registers the code alone.
  r.Fields.push_back(codeField);
  // Example: tF23 gives n 23, step 3, so the fields are {ActEmp, ClassCode, ClassDesc}; tF27 gives
  // step 1 from 26, so {BilEmp, FullName}.
  switch (step) {
    case 1: r.Fields.push_back(EmployeeName()); break;
    case 2: r.Fields.push_back(EmployeeClass()); break;
    case 3:
      r.Fields.push_back(EmployeeClass());
      r.Fields.push_back(TableText("ClassDesc", 30));
      break;
    case 4: r.Fields.push_back(EmployeeDept()); break;
    case 5:
      r.Fields.push_back(EmployeeDept());
      r.Fields.push_back(TableText("DeptName", 30));
      break;
    default: break;
  }
}

// The order of the tests matters: client code 1 and the docket case of 3 and 4 are settled before
// the general 2-19 range would claim them.
void AddClientFields(Registration& r, std::string_view code, const RegistrationContext& context) {
  const int n = NumberOf(code);
  // Indexed by the code's number; slot 0 is never read, and slot 1 is never reached because number
  // 1 is handled first.
  static constexpr std::array<const char*, 20> kOwn{
      "",          "Code",         "FirstName", "LastName",      "SecondNameLine", "AddLine1",      "AddLine2",
      "City",      "StateZip",     "Phone1",    "Phone2",        "OfficeCode",     "CCACode",       "Type1Code",
      "Type2Code", "BillRateCode", "SalesTax",  "FinanceCharge", "AltBillFmtCode", "Threshhold"};
  // Case-based reports take the client code from the case record, so the column shows it without
  // reading the client file.
  if (n == 1) {
    r.Fields.push_back(context.CaseBasedReport ? Case("ClientCode") : Client("Code"));
  } else if ((n == 3 || n == 4) && context.Family == ReportFamily::DocketCalendar) {
    r.Fields.push_back(Calendar(n == 3 ? "Client" : "Case"));
  } else if (n >= 2 && n <= 19) {
    r.Fields.push_back(Client(kOwn[static_cast<std::size_t>(n)]));
  } else if (n == 99) {
    r.Fields.push_back(Client("Active"));
  } else if (n == 20) {
    r.Fields = {Client("OfficeCode"), TableText("Office", 60)};
  } else if (n == 21 || n == 22) {
    r.Fields = {Client(n == 21 ? "Type1Code" : "Type2Code"), TableText("ClType", 60)};
  } else if (n == 23) {
    r.Fields = {Client("CCACode"), EmployeeName()};
  }
  // Binds the last registered field, so a code with a lookup binds the lookup: A20 has two fields
  // and gets Bound 1. A number with no branch leaves Fields empty and Bound untouched.
  if (!r.Fields.empty()) r.Bound = static_cast<int>(r.Fields.size()) - 1;
}

void AddCaseFields(Registration& r, std::string_view code) {
  const int n = NumberOf(code);
  // B01-B24 take slot n; B04 reads the case's first description line and B05-B07 the responsible
  // attorney codes.
  static constexpr std::array<const char*, 25> kOwn{
      "",          "CaseSuffix", "AltID",         "AltFmt",   "DescLine1", "RespAtty1", "RespAtty2",
      "RespAtty3", "DeptCode",   "Type1Code",     "Type2Code", "Type3Code", "SalesTax",  "FinanceCharge",
      "MsgCode",   "FeeBCC",     "CostBCC",       "Status1",  "Status2",   "BillRateCode", "RTCode",
      "Threshhold", "FeeBudget", "CostBudget",    "RetainerMin"};
  static constexpr std::array<const char*, 4> kDates{"DateOpened", "DateClosed", "DateLastUpdate",
                                                     "DateLastPmt"};
  static constexpr std::array<const char*, 3> kAttorneys{"RespAtty1", "RespAtty2", "RespAtty3"};
  static constexpr std::array<const char*, 3> kTypes{"Type1Code", "Type2Code", "Type3Code"};
  // B00 gives n 0 and matches no branch, so it registers no field; neither do B38 and B39.
  if (n >= 1 && n <= 24) {
    r.Fields.push_back(Case(kOwn[static_cast<std::size_t>(n)]));
  } else if (n >= 25 && n <= 28) {
    r.Fields.push_back(Case(kDates[static_cast<std::size_t>(n - 25)]));
    // The six-character dates are shown eight wide.
    r.DisplayWidth8 = true;
  } else if (n == 29) {
    // The last fee date has no field of its own in the case layout: the
    // case field loader settles what its column shows.
    r.Fields.push_back({pf::kProductCase, "DateLastFee", 167, 6, FieldClass::Date, 0, kNextFree});
    r.DisplayWidth8 = true;
  } else if (n >= 30 && n <= 32) {
    r.Fields = {Case(kAttorneys[static_cast<std::size_t>(n - 30)]), EmployeeName()};
  } else if (n == 33) {
    r.Fields = {Case("DeptCode"), TableText("Dept", 60)};
  } else if (n >= 34 && n <= 36) {
    r.Fields = {Case(kTypes[static_cast<std::size_t>(n - 34)]), TableText("CaType", 60)};
  } else if (n == 37) {
    r.Fields = {Case("MsgCode"), TableText("StmtMsg", 120)};
  } else if (n == 40) {
    r.Fields.push_back(Bill("TrDate"));
    r.DisplayWidth8 = true;
  }
  // The same rule as for client fields: the last field is bound, so B33 binds the department name
  // from the code table, not the code.
  if (!r.Fields.empty()) r.Bound = static_cast<int>(r.Fields.size()) - 1;
}

// The fee file's hours and amounts behind the financial columns F10-F79;
// only F11-F18 bind, and only in transaction and revenue allocation reports.
void AddFeeColumnFields(Registration& r, std::string_view code, const RegistrationContext& context) {
  // The branches are tested in order and each code falls in one list. F59 and F69 fall in none and
  // register no field.
  if (In(code, {"F11"})) {
    r.Fields = {Fee("ActHrs")};
  } else if (In(code, {"F10", "F13"})) {
    r.Fields = {Fee("BilHrs")};
  } else if (In(code, {"F12", "F22", "F32", "F41", "F42", "F43"})) {
    r.Fields = {Fee("ActAmt")};
  } else if (In(code, {"F14", "F24", "F34", "F19", "F29", "F39", "F49", "F79"})) {
    r.Fields = {Fee("BilAmt")};
  } else if (In(code, {"F15", "F17"})) {
    r.Fields = {Fee("ActHrs"), Fee("BilHrs")};
  } else if (In(code, {"F16", "F18", "F26", "F28", "F36", "F38"})) {
    r.Fields = {Fee("ActAmt"), Fee("BilAmt")};
  }
  // Bound is set only for F11-F18, and only in the two families named. Example: F12 in a
  // transactions report binds ActAmt at 0, and F16 there binds BilAmt at 1. F22 and F10 keep their
  // fields but stay unbound.
  const int n = NumberOf(code);
  if (!r.Fields.empty() && n >= 11 && n <= 18 &&
      (context.Family == ReportFamily::Transactions || context.Family == ReportFamily::RevenueAllocation))
    r.Bound = static_cast<int>(r.Fields.size()) - 1;
}

// The billing amounts a billing, receivable, realization or budget column
// sums; the family loops read them, the entry stays unbound.
void AddBillingColumnFields(Registration& r, std::string_view code) {
  // These names feed only Bill, so each must be in its index table. X11-X18, X31-X38 and X41-X47
  // are not listed because RegistrationFor folds them onto X21-X28 first.
  std::vector<const char*> names;
  if (In(code, {"X21", "X51", "X81", "X91", "X92"})) names = {"Fee"};
  else if (In(code, {"X22", "X52", "X82"})) names = {"DirCst"};
  else if (In(code, {"X23", "X53", "X83"})) names = {"IndCst"};
  else if (In(code, {"X24", "X54"})) names = {"FinChg"};
  else if (In(code, {"X25", "X55"})) names = {"SalesTax"};
  else if (In(code, {"X26", "X56", "X61", "X99", "tX40"})) names = {"Ret"};
  else if (In(code, {"X27", "X57", "X87", "X93", "X94"})) names = {"DirCst", "IndCst"};
  else if (In(code, {"X28", "X58"})) names = {"Fee", "DirCst", "IndCst", "FinChg", "SalesTax", "Ret"};
  else if (In(code, {"X88"})) names = {"Fee", "DirCst", "IndCst"};
  // Example: X28 and X58 register all six billing amounts in this order; X88 registers fee, direct
  // and indirect cost.
  for (const char* name : names) r.Fields.push_back(Bill(name));
  // Billing realization: the billed amounts and the worked value behind them.
  std::vector<const char*> realization;
  if (code == "X71") realization = {"Fee"};
  else if (code == "X72") realization = {"DirCst"};
  else if (code == "X73") realization = {"IndCst"};
  else if (code == "X77") realization = {"DirCst", "IndCst"};
  else if (code == "X78") realization = {"Fee", "DirCst", "IndCst"};
  // The billed amounts come first and the fee file's actual amount last: X71 gives {Fee, ActAmt}
  // and X78 gives {Fee, DirCst, IndCst, ActAmt}. The collection codes X81-X88 get no actual
  // amount.
  if (!realization.empty()) {
    for (const char* name : realization) r.Fields.push_back(Bill(name));
    // Bound is never set here. Both callers return right after this call, so the general binding
    // step in RegistrationFor and AddTransactionFields never reaches these entries.
    r.Fields.push_back(Fee("ActAmt"));
  }
}

void AddDocketFields(Registration& r, std::string_view code) {
  // The code comes without its leading 'd', so "dF20" arrives as "F20" and gives 20.
  const int n = NumberOf(code);
  // Numbers 26-28 are matched by their own cases, so only 20-25 fall to the attorney column in
  // default.
  switch (n) {
    case 1: r.Fields = {Calendar("Date")}; break;
    case 2: r.Fields = {Calendar("Time")}; break;
    case 10: r.Fields = {Calendar("ItemCode1")}; break;
    case 11: r.Fields = {Calendar("ItemCode2")}; break;
    case 12: r.Fields = {Calendar("PlaceCode")}; break;
    case 30: r.Fields = {Calendar("ItemNote")}; break;
    case 31: r.Fields = {Calendar("ItemDesc")}; break;
    case 32: r.Fields = {Calendar("PlaceName")}; break;
    case 33: r.Fields = {Calendar("OppAtty")}; break;
    case 40: r.Fields = {Calendar("LastEntry")}; break;
    // The item and place codes are paired with their code table descriptions; the description,
    // last, is the field that gets bound.
    case 26: r.Fields = {Calendar("ItemCode1"), TableText("CalendarItem", 30)}; break;
    case 27: r.Fields = {Calendar("ItemCode2"), TableText("CalendarItem", 30)}; break;
    case 28: r.Fields = {Calendar("PlaceCode"), TableText("CalendarPlace", 30)}; break;
    default:
      // dF20 registers the attorney code alone, and dF21 adds the full name. Other numbers, such
      // as dF99, give no fields.
      if (n >= 20 && n <= 25) AddEmployeeColumn(r, Calendar("Atty"), n - 20);
      break;
  }
  if (!r.Fields.empty()) r.Bound = static_cast<int>(r.Fields.size()) - 1;
}

void AddTransactionFields(Registration& r, std::string_view code) {
  // The code arrives whole here, so code[1] is the file letter: 'F' reads the fee file and 'X' the
  // billing file.
  const int n = NumberOf(code);
  // Letters other than 'F' and 'X' leave Fields empty, so the entry stays unbound.
  if (code[1] == 'F') {
    switch (n) {
      case 1: r.Fields = {Fee("TrDate")}; r.DisplayWidth8 = true; break;
      case 2: r.Fields = {Fee("Invoice")}; r.DisplayWidth8 = true; break;
      case 3: r.Fields = {Fee("EntryDate")}; r.DisplayWidth8 = true; break;
      case 4: r.Fields = {Fee("GroupCode")}; break;
      case 5: r.Fields = {Fee("GroupCode"), TableText("GroupDesc", 120)}; break;
      case 6: r.Fields = {Fee("Sequence")}; break;
      case 7: r.Fields = {Fee("Invoice")}; break;
      case 8: r.Fields = {Fee("HNDR")}; break;
      case 9: r.Fields = {Fee("SubType")}; break;
      // tF41 and tF42 register two fields but return with Bound 0, binding the billable amount
      // only. Falling through instead would bind the hours at 1.
      case 41: r.Fields = {Fee("BilAmt"), Fee("ActHrs")}; r.Bound = 0; return;
      case 42: r.Fields = {Fee("BilAmt"), Fee("BilHrs")}; r.Bound = 0; return;
      default:
        // The two ranges are disjoint: tF20-tF25 use the activity employee and tF26-tF31 the
        // billable employee, each counted from its own base.
        if (n >= 20 && n <= 25) AddEmployeeColumn(r, Fee("ActEmp"), n - 20);
        if (n >= 26 && n <= 31) AddEmployeeColumn(r, Fee("BilEmp"), n - 26);
        break;
    }
  } else if (code[1] == 'X') {
    switch (n) {
      case 1: r.Fields = {Bill("TrDate")}; r.DisplayWidth8 = true; break;
      case 2: r.Fields = {Bill("Invoice")}; r.DisplayWidth8 = true; break;
      case 3: r.Fields = {Bill("EntryDate")}; r.DisplayWidth8 = true; break;
      case 4: r.Fields = {Bill("GroupCode")}; break;
      case 5: r.Fields = {Bill("GroupCode"), TableText("GroupDesc", 120)}; break;
      case 6: r.Fields = {Bill("Sequence")}; break;
      case 7: r.Fields = {Bill("Invoice")}; break;
      case 9: r.Fields = {Bill("GroupCode")}; break;
      // tX40 sums the retainer amount. The full code "tX40" is passed because
      // AddBillingColumnFields matches codes whole, and the early return keeps the entry unbound.
      case 40: AddBillingColumnFields(r, code); return;
      default: break;
    }
  }
  // Binds the last field, so tF05 and tX05 bind the group description rather than the group code.
  if (!r.Fields.empty()) r.Bound = static_cast<int>(r.Fields.size()) - 1;
}

}  // namespace

const TCode& FieldCatalogue(int index) {
  // Indexes are 1-based. Example: 1 gives the A01 entry and 257 gives B40; 0 or 258 throws
  // out_of_range.
  if (index < 1 || index > kCatalogueSize)
    throw std::out_of_range("Field catalogue index " + std::to_string(index) + " is outside 1-257.");
  // Convert to the array's 0-based position.
  return kCatalogue[static_cast<std::size_t>(index - 1)];
}

int FindCatalogueIndex(std::string_view code) {
  // A linear scan in catalogue order that returns the first entry whose code matches exactly.
  for (int i = 0; i < kCatalogueSize; ++i)
    if (code == kCatalogue[static_cast<std::size_t>(i)].Code) return i + 1;
  // Zero means not found; 0 is never a valid index, so callers can test for it.
  return 0;
}

int FoldedCatalogueIndex(int index) {
  // Folds payments (128-135), adjustments (136-143) and retainer transfers (144-150) onto the
  // billing entries 120-127 at the same offset. Example: 131 (X37) gives 131 - 8 * (11 / 8) = 123
  // (X27), 136 (X11) gives 136 - 16 = 120 (X21), and 150 (X46) gives 150 - 24 = 126 (X26). Indexes
  // outside 128-150 come back unchanged.
  if (index >= 128 && index <= 150) return index - 8 * ((index - 120) / 8);
  return index;
}

Registration RegistrationFor(int index, const RegistrationContext& context) {
  // The registration is built from the folded entry's code, so X31 is registered exactly as X21
  // is.
  const std::string_view code = FieldCatalogue(FoldedCatalogueIndex(index)).Code;
  Registration r;
  // Four-character codes are the docket ('d'), transaction ('t') and revenue allocation ('r')
  // entries. They return here and never reach the binding step at the end; the docket and
  // transaction builders set Bound themselves, and 'r' codes get no fields.
  if (code.size() == 4) {
    if (code[0] == 'd') AddDocketFields(r, code.substr(1));
    else if (code[0] == 't') AddTransactionFields(r, code);
    // Revenue allocation rates and unbilled amounts are read by the family loops.
    return r;
  }
  // All remaining codes have three characters: a letter and two digits.
  const int n = NumberOf(code);
  switch (code[0]) {
    case 'A': AddClientFields(r, code, context); break;
    case 'B': AddCaseFields(r, code); break;
    case 'C':
      // C02-C20 read the case description lines at 21, 50 wide, from the case description file;
      // C01 does not exist in the catalogue.
      if (n >= 2 && n <= 20)
        r.Fields = {Text(pf::kProductCaseDescription, kDescLines[static_cast<std::size_t>(n - 1)], 21, 50)};
      break;
    case 'D':
      // Each caption is a 25-character text in the statement characteristics record, located as in
      // the kDescCaps layout.
      if (n >= 1 && n <= 20)
        r.Fields = {Text(pf::kProductStatementCharacteristics, kDescCaps[static_cast<std::size_t>(n - 1)], 1854 + 25 * (n - 1), 25)};
      break;
    case 'E':
      // E01 gets fixed index 0. E05 and E06 are packed, four wide with 4 decimals, at fixed
      // indexes 1 and 2; other E numbers register nothing.
      if (n == 1) r.Fields = {{pf::kProductFeeSplit, "Dummy", 5, 14, FieldClass::Text, 0, 0}};
      if (n == 5) r.Fields = {{pf::kProductFeeSplit, "FeePerCent", 33, 4, FieldClass::Packed, 4, 1}};
      if (n == 6) r.Fields = {{pf::kProductFeeSplit, "CostPerCent", 37, 4, FieldClass::Packed, 4, 2}};
      break;
    // Returns before the binding step below, so F entries keep whatever Bound AddFeeColumnFields
    // chose, including none.
    case 'F': AddFeeColumnFields(r, code, context); return r;
    // Returns early as well, so billing columns stay unbound even when they have fields.
    case 'X': AddBillingColumnFields(r, code); return r;
    default: break;  // T01, Z99 and G01, G02: computed or read by the loops
  }
  // Binds the last field of C, D and E entries. A and B entries already set Bound, which the
  // negative test leaves as it is; T01, Z99, G01 and G02 have no fields and stay unbound.
  if (!r.Fields.empty() && r.Bound < 0) r.Bound = static_cast<int>(r.Fields.size()) - 1;
  return r;
}

}  // namespace kestrun::setup
