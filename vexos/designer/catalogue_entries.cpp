/*
 * Defines the built-in field catalogue as one fixed table indexed from 0 to 302, each row giving
 * code text, caption, label left and top, report width and data kind. It also maps an index to the
 * designer page its label goes on and to that label's width. Both lookups read only the index, not
 * the table's rows, so the table and the two functions must change together: inserting or
 * reordering a row shifts every later index into another page and width. In both functions the
 * checks run top to bottom and the first match wins, so narrow exceptions sit above the broad
 * ranges that contain them.
 */
#include "vexos/designer/catalogue_entries.h"

namespace vexo::designer {

// Places: each page is a grid of label columns, seven rows 14 apart from top
// 2 (eight on the Allocation page, whose hours stand apart from the
// amounts). The Financial page holds two overlays that never show together:
// the transaction amounts of types 0-3 and the billing, payment, adjustment
// and transfer amounts of types 4-7.
const std::array<BuiltInEntry, kBuiltInCount> kBuiltInEntries{{
    {"cA01", "Client code", 2, 2, 7, 'C'},  // 0
    {"cA02", "Client first name", 2, 16, 30, ' '},  // 1
    {"cA03", "Client last name", 2, 30, 40, ' '},  // 2
    {"cA04", "Second name line", 2, 44, 60, ' '},  // 3
    {"cA05", "Address line 1", 2, 58, 60, ' '},  // 4
    {"cA06", "Address line 2", 2, 72, 60, ' '},  // 5
    {"cA07", "City", 132, 2, 30, ' '},  // 6
    {"cA08", "State/zip/country", 132, 16, 30, ' '},  // 7
    {"cA09", "Phone 1", 132, 30, 20, ' '},  // 8
    {"cA10", "Phone 2", 132, 44, 20, ' '},  // 9
    {"cA11", "Office code", 132, 72, 2, 'C'},  // 10
    {"cA20", "Office name", 132, 86, 30, ' '},  // 11
    {"cA12", "Coordinating atty code", 252, 2, 4, 'C'},  // 12
    {"cA23", "Coordinating atty name", 252, 16, 36, ' '},  // 13
    {"cA13", "Client type 1 code", 252, 30, 2, 'C'},  // 14
    {"cA21", "Client type 1 desc", 252, 44, 30, ' '},  // 15
    {"cA14", "Client type 2 code", 252, 58, 2, 'C'},  // 16
    {"cA22", "Client type 2 desc", 252, 72, 30, ' '},  // 17
    {"cA15", "Billing rate code", 252, 86, 2, 'C'},  // 18
    {"cA16", "Sales tax", 410, 2, 1, 'C'},  // 19
    {"cA17", "Finance charge", 410, 16, 1, 'C'},  // 20
    {"cA18", "Alt billing format code", 410, 30, 3, 'C'},  // 21
    {"cA19", "Default threshold", 410, 44, 6, ' '},  // 22
    {"cA00", "Active", 410, 58, 1, 'C'},  // 23
    {"cB01", "Case suffix", 2, 2, 7, 'C'},  // 24
    {"cB02", "Case Alternate ID", 2, 16, 20, ' '},  // 25
    {"cB03", "Alt billing format", 2, 30, 3, 'C'},  // 26
    {"cB04", "1 data", 2, 2, 50, ' '},  // 27
    {"cD01", "1 caption", 107, 2, 25, ' '},  // 28
    {"cC02", "2 data", 2, 16, 50, ' '},  // 29
    {"cD02", "2 caption", 107, 16, 25, ' '},  // 30
    {"cC03", "3 data", 2, 30, 50, ' '},  // 31
    {"cD03", "3 caption", 107, 30, 25, ' '},  // 32
    {"cC04", "4 data", 2, 44, 50, ' '},  // 33
    {"cD04", "4 caption", 107, 44, 25, ' '},  // 34
    {"cC05", "5 data", 2, 58, 50, ' '},  // 35
    {"cD05", "5 caption", 107, 58, 25, ' '},  // 36
    {"cC06", "6 data", 2, 72, 50, ' '},  // 37
    {"cD06", "6 caption", 107, 72, 25, ' '},  // 38
    {"cC07", "7 data", 2, 86, 50, ' '},  // 39
    {"cD07", "7 caption", 107, 86, 25, ' '},  // 40
    {"cC08", "8 data", 232, 2, 50, ' '},  // 41
    {"cD08", "8 caption", 337, 2, 25, ' '},  // 42
    {"cC09", "9 data", 232, 16, 50, ' '},  // 43
    {"cD09", "9 caption", 337, 16, 25, ' '},  // 44
    {"cC10", "10 data", 232, 30, 50, ' '},  // 45
    {"cD10", "10 caption", 337, 30, 25, ' '},  // 46
    {"cC11", "11 data", 232, 44, 50, ' '},  // 47
    {"cD11", "11 caption", 337, 44, 25, ' '},  // 48
    {"cC12", "12 data", 232, 58, 50, ' '},  // 49
    {"cD12", "12 caption", 337, 58, 25, ' '},  // 50
    {"cC13", "13 data", 232, 72, 50, ' '},  // 51
    {"cD13", "13 caption", 337, 72, 25, ' '},  // 52
    {"cC14", "14 data", 232, 86, 50, ' '},  // 53
    {"cD14", "14 caption", 337, 86, 25, ' '},  // 54
    {"cC15", "15 data", 462, 2, 50, ' '},  // 55
    {"cD15", "15 caption", 567, 2, 25, ' '},  // 56
    {"cC16", "16 data", 462, 16, 50, ' '},  // 57
    {"cD16", "16 caption", 567, 16, 25, ' '},  // 58
    {"cC17", "17 data", 462, 30, 50, ' '},  // 59
    {"cD17", "17 caption", 567, 30, 25, ' '},  // 60
    {"cC18", "18 data", 462, 44, 50, ' '},  // 61
    {"cD18", "18 caption", 567, 44, 25, ' '},  // 62
    {"cC19", "19 data", 462, 58, 50, ' '},  // 63
    {"cD19", "19 caption", 567, 58, 25, ' '},  // 64
    {"cC20", "20 data", 462, 72, 50, ' '},  // 65
    {"cD20", "20 caption", 567, 72, 25, ' '},  // 66
    {"cB05", "Resp Atty 1 code", 2, 44, 4, 'C'},  // 67
    {"cB30", "Resp Atty 1 name", 2, 58, 36, ' '},  // 68
    {"cB06", "Resp Atty 2 code", 2, 72, 4, 'C'},  // 69
    {"cB31", "Resp Atty 2 name", 2, 86, 36, ' '},  // 70
    {"cB07", "Resp Atty 3 code", 122, 2, 4, 'C'},  // 71
    {"cB32", "Resp Atty 3 name", 122, 16, 36, ' '},  // 72
    {"cB08", "Department code", 122, 30, 2, 'C'},  // 73
    {"cB33", "Department name", 122, 44, 30, ' '},  // 74
    {"cB09", "Case type 1 code", 122, 58, 2, 'C'},  // 75
    {"cB34", "Case type 1 desc", 122, 72, 30, ' '},  // 76
    {"cB10", "Case type 2 code", 122, 86, 2, 'C'},  // 77
    {"cB35", "Case type 2 desc", 242, 2, 30, ' '},  // 78
    {"cB11", "Case type 3 code", 242, 16, 2, 'C'},  // 79
    {"cB36", "Case type 3 desc", 242, 30, 30, ' '},  // 80
    {"cB12", "Sales tax switch", 242, 44, 1, 'C'},  // 81
    {"cB13", "Finance chg switch", 242, 58, 1, 'C'},  // 82
    {"cB14", "Statement msg code", 242, 72, 2, 'C'},  // 83
    {"cB37", "Statement msg desc", 242, 86, 120, ' '},  // 84
    {"cB15", "Fee bill cycle code", 362, 2, 1, 'C'},  // 85
    {"cB16", "Cost bill cycle code", 362, 16, 1, 'C'},  // 86
    {"cB17", "Case bill status 1", 362, 30, 1, 'C'},  // 87
    {"cB18", "Case bill status 2", 362, 44, 1, 'C'},  // 88
    {"cB19", "Billing rate code", 362, 58, 2, 'C'},  // 89
    {"cB20", "Retainer trans code", 362, 72, 1, 'C'},  // 90
    {"cB21", "Threshold $", 362, 86, 6, ' '},  // 91
    {"cB22", "Fee budget $", 482, 2, 12, ' '},  // 92
    {"cB23", "Cost budget $", 482, 16, 12, ' '},  // 93
    {"cB24", "Retainer minimum $", 482, 30, 7, ' '},  // 94
    {"cB25", "Date case opened", 482, 44, 8, 'D'},  // 95
    {"cB26", "Date case closed", 482, 58, 8, 'D'},  // 96
    {"cB27", "Date last posting", 482, 72, 8, 'D'},  // 97
    {"cB28", "Date last payment", 482, 86, 8, 'D'},  // 98
    {"cB29", "Date last fee", 602, 2, 8, 'D'},  // 99
    {"cB40", "Date last billing", 602, 16, 8, 'D'},  // 100
    {"cE01", "Dummy case code", 2, 2, 14, 'C'},  // 101
    {"cE05", "Receptor case fee %", 2, 16, 7, 'N'},  // 102
    {"cE06", "Receptor case cost %", 2, 30, 7, 'N'},  // 103
    {"cF12", "Actual fee $", 2, 2, 12, 'N'},  // 104
    {"cF14", "Billable fee $", 2, 16, 12, 'N'},  // 105
    {"cF18", "Write down fee $", 2, 30, 12, 'N'},  // 106
    {"cF16", "Write up fee $", 2, 44, 12, 'N'},  // 107
    {"cF11", "Actual fee hours", 2, 58, 10, 'N'},  // 108
    {"cF13", "Billable fee hours", 2, 72, 10, 'N'},  // 109
    {"cF17", "Write down fee hours", 2, 86, 10, 'N'},  // 110
    {"cF15", "Write up fee hours", 122, 2, 10, 'N'},  // 111
    {"cF10", "Billed fee hours", 122, 16, 10, 'N'},  // 112
    {"cF22", "Actual dir cost $", 122, 30, 12, 'N'},  // 113
    {"cF24", "Billable dir cost $", 122, 44, 12, 'N'},  // 114
    {"cF28", "Write down dir cost $", 122, 58, 12, 'N'},  // 115
    {"cF26", "Write up dir cost $", 122, 72, 12, 'N'},  // 116
    {"cF32", "Actual ind cost $", 122, 86, 12, 'N'},  // 117
    {"cF34", "Billable ind cost $", 242, 2, 12, 'N'},  // 118
    {"cF38", "Write down ind cost $", 242, 16, 12, 'N'},  // 119
    {"cF36", "Write up ind cost $", 242, 30, 12, 'N'},  // 120
    {"cX21", "Fee billing $", 2, 2, 12, 'N'},  // 121
    {"cX22", "Dir cost billing $", 2, 16, 12, 'N'},  // 122
    {"cX23", "Ind cost billing $", 2, 30, 12, 'N'},  // 123
    {"cX27", "Total cost billing $", 2, 44, 12, 'N'},  // 124
    {"cX24", "Fin chg billing $", 2, 58, 12, 'N'},  // 125
    {"cX25", "Sales tax billing $", 2, 72, 12, 'N'},  // 126
    {"cX26", "Retainer billing $", 2, 86, 12, 'N'},  // 127
    {"cX28", "Total billing $", 122, 2, 12, 'N'},  // 128
    {"cX31", "Fee payment $", 122, 16, 12, 'N'},  // 129
    {"cX32", "Dir cost pmt $", 122, 30, 12, 'N'},  // 130
    {"cX33", "Ind cost pmt $", 122, 44, 12, 'N'},  // 131
    {"cX37", "Total cost pmt $", 122, 58, 12, 'N'},  // 132
    {"cX34", "Fin chg pmt $", 122, 72, 12, 'N'},  // 133
    {"cX35", "Sales tax pmt $", 122, 86, 12, 'N'},  // 134
    {"cX36", "Retainer pmt $", 242, 2, 12, 'N'},  // 135
    {"cX38", "Total payment $", 242, 16, 12, 'N'},  // 136
    {"cX11", "Fee adjustment $", 242, 30, 12, 'N'},  // 137
    {"cX12", "Dir cost adj'ment $", 242, 44, 12, 'N'},  // 138
    {"cX13", "Ind cost adj'ment $", 242, 58, 12, 'N'},  // 139
    {"cX17", "Total cost adj'ment $", 242, 72, 12, 'N'},  // 140
    {"cX14", "Fin chg adj'ment $", 242, 86, 12, 'N'},  // 141
    {"cX15", "Sales tax adj'ment $", 362, 2, 12, 'N'},  // 142
    {"cX16", "Retainer adj'ment $", 362, 16, 12, 'N'},  // 143
    {"cX18", "Total adjustment $", 362, 30, 12, 'N'},  // 144
    {"cX41", "Fee transfer $", 362, 44, 12, 'N'},  // 145
    {"cX42", "Dir cost transfer $", 362, 58, 12, 'N'},  // 146
    {"cX43", "Ind cost transfer $", 362, 72, 12, 'N'},  // 147
    {"cX47", "Total cost transfer $", 362, 86, 12, 'N'},  // 148
    {"cX44", "Fin chg transfer $", 482, 2, 12, 'N'},  // 149
    {"cX45", "Sales tax transfer $", 482, 16, 12, 'N'},  // 150
    {"cX46", "Retainer transfer $", 482, 30, 12, 'N'},  // 151
    {"cF41", "Trust debits", 242, 44, 12, 'N'},  // 152
    {"cF42", "Trust credits", 242, 58, 12, 'N'},  // 153
    {"cF43", "Trust balance", 242, 72, 12, 'N'},  // 154
    {"cX51", "Fee A/R $", 482, 44, 12, 'N'},  // 155
    {"cX52", "Direct cost A/R $", 482, 58, 12, 'N'},  // 156
    {"cX53", "Indirect cost A/R $", 482, 72, 12, 'N'},  // 157
    {"cX57", "Total costs A/R $", 482, 86, 12, 'N'},  // 158
    {"cX54", "Fin charge A/R $", 602, 2, 12, 'N'},  // 159
    {"cX55", "Sales tax A/R $", 602, 16, 12, 'N'},  // 160
    {"cX56", "Retainer A/R $", 602, 30, 12, 'N'},  // 161
    {"cX58", "Total A/R $", 602, 44, 12, 'N'},  // 162
    {"cF19", "Unbilled fee $", 242, 86, 12, 'N'},  // 163
    {"cF29", "Unbilled dir cost $", 362, 2, 12, 'N'},  // 164
    {"cF39", "Unbilled ind cost $", 362, 16, 12, 'N'},  // 165
    {"cF49", "Unbilled total cost $", 362, 30, 12, 'N'},  // 166
    {"cF59", "Unbilled fin charge $", 362, 44, 12, 'N'},  // 167
    {"cF69", "Unbilled sales tax $", 362, 58, 12, 'N'},  // 168
    {"cF79", "Unbilled total $", 362, 72, 12, 'N'},  // 169
    {"cX61", "Retainer balance", 602, 58, 12, 'N'},  // 170
    {"cX71", "Fee billing realization", 2, 2, 12, 'N'},  // 171
    {"cX72", "Direct cost billing realization", 2, 16, 12, 'N'},  // 172
    {"cX73", "Indirect cost billing realization", 2, 30, 12, 'N'},  // 173
    {"cX77", "Total cost billing realization", 2, 44, 12, 'N'},  // 174
    {"cX78", "Total billing realization", 2, 58, 12, 'N'},  // 175
    {"cX91", "Remaining fee budget $", 2, 72, 12, 'N'},  // 176
    {"cX92", "% fee budget used", 2, 86, 7, 'N'},  // 177
    {"cX93", "Remaining cost budget $", 212, 2, 12, 'N'},  // 178
    {"cX94", "% cost budget used", 212, 16, 7, 'N'},  // 179
    {"cX81", "Fee collection realization", 212, 30, 12, 'N'},  // 180
    {"cX82", "Direct cost collection realization", 212, 44, 12, 'N'},  // 181
    {"cX83", "Indirect cost collection realization", 212, 58, 12, 'N'},  // 182
    {"cX87", "Total cost collection realization", 212, 72, 12, 'N'},  // 183
    {"cX88", "Total collection realization", 212, 86, 12, 'N'},  // 184
    {"cX99", "Unapplied cash", 602, 72, 12, 'N'},  // 185
    {"cZ99", "Count", 602, 86, 7, 'N'},  // 186
    {"cT01", "Address type", 132, 58, 1, 'C'},  // 187
    {"tF12", "Actual $", 2, 2, 15, 'N'},  // 188
    {"tF14", "Billable $", 2, 16, 15, 'N'},  // 189
    {"tF18", "Write down $", 2, 30, 15, 'N'},  // 190
    {"tF16", "Write up $", 2, 44, 15, 'N'},  // 191
    {"tF11", "Actual hours", 2, 58, 13, 'N'},  // 192
    {"tF13", "Billable hours", 2, 72, 13, 'N'},  // 193
    {"tF17", "Write down hours", 2, 86, 13, 'N'},  // 194
    {"tF15", "Write up hours", 142, 2, 13, 'N'},  // 195
    {"tF01", "Transaction date", 2, 2, 8, 'D'},  // 196
    {"tF02", "Billing date", 2, 16, 8, 'D'},  // 197
    {"tF03", "Entry date", 2, 30, 8, 'D'},  // 198
    {"tF09", "Direct/Indirect", 142, 16, 1, 'C'},  // 199
    {"tF04", "Grouping code", 2, 44, 2, ' '},  // 200
    {"tF05", "Grouping code description", 2, 58, 30, ' '},  // 201
    {"tF06", "Transaction description", 2, 72, 60, ' '},  // 202
    {"tF07", "Invoice Number", 142, 30, 8, 'N'},  // 203
    {"tF08", "Hold, no bill, dummy, receptor", 142, 44, 1, 'C'},  // 204
    {"tF20", "Actual employee code", 192, 2, 4, 'C'},  // 205
    {"tF21", "Actual employee name", 192, 16, 36, ' '},  // 206
    {"tF22", "Actual employee class code", 192, 30, 2, ' '},  // 207
    {"tF23", "Actual employee class description", 192, 44, 30, ' '},  // 208
    {"tF24", "Actual employee department code", 192, 58, 2, ' '},  // 209
    {"tF25", "Actual employee department name", 192, 72, 30, ' '},  // 210
    {"tF26", "Billable employee code", 397, 2, 4, 'C'},  // 211
    {"tF27", "Billable employee name", 397, 16, 36, ' '},  // 212
    {"tF28", "Billable employee class code", 397, 30, 2, ' '},  // 213
    {"tF29", "Billable employee class description", 397, 44, 30, ' '},  // 214
    {"tF30", "Billable employee department code", 397, 58, 2, ' '},  // 215
    {"tF31", "Billable employee department name", 397, 72, 30, ' '},  // 216
    {"tF41", "Effective billing rate", 142, 58, 10, 'N'},  // 217
    {"tF42", "Apparent billing rate", 142, 72, 10, 'N'},  // 218
    {"tX21", "Fee", 2, 2, 15, 'N'},  // 219
    {"tX22", "Direct cost", 2, 16, 15, 'N'},  // 220
    {"tX23", "Indirect cost", 2, 30, 15, 'N'},  // 221
    {"tX27", "Total cost", 2, 44, 15, 'N'},  // 222
    {"tX24", "Fin charge", 2, 58, 15, 'N'},  // 223
    {"tX25", "Sales tax", 2, 72, 15, 'N'},  // 224
    {"tX26", "Retainer", 2, 86, 15, 'N'},  // 225
    {"tX28", "Total", 172, 2, 15, 'N'},  // 226
    {"tX31", "Fee A/R $", 342, 2, 15, 'N'},  // 227
    {"tX32", "Direct cost A/R $", 342, 16, 15, 'N'},  // 228
    {"tX33", "Indirect cost A/R $", 342, 30, 15, 'N'},  // 229
    {"tX37", "Total cost A/R $", 342, 44, 15, 'N'},  // 230
    {"tX34", "Fin charge A/R $", 342, 58, 15, 'N'},  // 231
    {"tX35", "Sales tax A/R $", 342, 72, 15, 'N'},  // 232
    {"tX36", "Retainer A/R $", 342, 86, 15, 'N'},  // 233
    {"tX38", "Total A/R $", 512, 2, 15, 'N'},  // 234
    {"tX01", " date", 172, 16, 8, 'D'},  // 235
    {"tX02", "Billing date", 172, 30, 8, 'D'},  // 236
    {"tX03", "Entry date", 172, 44, 8, 'D'},  // 237
    {"tX04", "Grouping code", 172, 58, 2, ' '},  // 238
    {"tX05", "Grouping description", 172, 72, 30, ' '},  // 239
    {"tX06", "Transaction description", 172, 86, 60, ' '},  // 240
    {"tX07", "Invoice number", 512, 16, 8, 'N'},  // 241
    {"tX09", "Frozen switch", 512, 30, 1, ' '},  // 242
    {"tF43", "Non-billable hours", 332, 2, 13, 'N'},  // 243
    {"tF44", "Non-billable $", 332, 16, 15, 'N'},  // 244
    {"tX40", "Unapplied cash", 512, 44, 15, 'N'},  // 245
    {"rF20", "Working atty code", 2, 2, 4, 'C'},  // 246
    {"rF21", "Working atty name", 2, 16, 36, ' '},  // 247
    {"rF22", "Working atty class code", 2, 30, 2, 'C'},  // 248
    {"rF23", "Working atty class desc", 2, 44, 30, ' '},  // 249
    {"rF24", "Working atty dept code", 2, 58, 2, 'C'},  // 250
    {"rF25", "Working atty dept name", 2, 72, 30, ' '},  // 251
    {"rF04", "group code", 2, 86, 2, ' '},  // 252
    {"rF05", "group desc", 2, 100, 30, ' '},  // 253
    {"rF31", "UNB Actual fee hrs", 842, 2, 13, 'N'},  // 254
    {"rF32", "UNB Actual fee $", 412, 2, 15, 'N'},  // 255
    {"rF33", "UNB Billable fee hrs", 842, 16, 13, 'N'},  // 256
    {"rF34", "UNB Billable fee $", 412, 16, 15, 'N'},  // 257
    {"rF35", "UNB Write up fee hrs", 842, 30, 13, 'N'},  // 258
    {"rF36", "UNB Write up fee $", 412, 30, 15, 'N'},  // 259
    {"rF37", "UNB Write dn fee hrs", 842, 44, 13, 'N'},  // 260
    {"rF38", "UNB Write dn fee $", 412, 44, 15, 'N'},  // 261
    {"rF11", "BILLED Actual fee hrs", 842, 58, 13, 'N'},  // 262
    {"rF12", "BILLED Actual fee $", 637, 2, 15, 'N'},  // 263
    {"rF13", "BILLED Billable fee hrs", 842, 72, 13, 'N'},  // 264
    {"rF14", "BILLED Billable fee $", 637, 16, 15, 'N'},  // 265
    {"rF15", "BILLED Write up fee hrs", 842, 86, 13, 'N'},  // 266
    {"rF16", "BILLED Write up fee $", 637, 30, 15, 'N'},  // 267
    {"rF17", "BILLED Write dn fee hrs", 842, 100, 13, 'N'},  // 268
    {"rF18", "BILLED Write dn fee $", 637, 44, 15, 'N'},  // 269
    {"rX01", "Fee payments", 412, 58, 15, 'N'},  // 270
    {"rX02", "Fee adjustments", 412, 72, 15, 'N'},  // 271
    {"rX03", "Fee transfers", 412, 86, 15, 'N'},  // 272
    {"rX11", "Billing rate", 207, 16, 13, 'N'},  // 273
    {"rX12", "Collection rate", 207, 30, 13, 'N'},  // 274
    {"rF26", "Standard rate", 207, 44, 13, 'N'},  // 275
    {"rX21", "Billing variance", 207, 58, 13, 'N'},  // 276
    {"rX22", "Collection variance", 207, 72, 13, 'N'},  // 277
    {"rX23", "Collection per cent", 207, 86, 13, 'N'},  // 278
    {"rX30", "A/R", 207, 100, 15, 'N'},  // 279
    {"rF06", "Direct/Indirect", 207, 2, 1, 'C'},  // 280
    {"dF01", "Date", 2, 2, 8, 'D'},  // 281
    {"dF02", "Time", 2, 16, 8, 'T'},  // 282
    {"dF20", "Attorney code", 2, 30, 4, 'C'},  // 283
    {"dF21", "Attorney name", 2, 44, 36, ' '},  // 284
    {"dF22", "Attorney class code", 2, 58, 2, 'C'},  // 285
    {"dF23", "Attorney class description", 2, 72, 30, ' '},  // 286
    {"dF24", "Attorney department code", 2, 86, 2, 'C'},  // 287
    {"dF25", "Attorney department name", 192, 2, 30, ' '},  // 288
    {"dF10", "Item code 1", 192, 16, 2, 'C'},  // 289
    {"dF26", "Item code 1 desc", 192, 30, 30, ' '},  // 290
    {"dF11", "Item code 2", 192, 44, 2, 'C'},  // 291
    {"dF27", "Item code 2 desc", 192, 58, 30, ' '},  // 292
    {"dF30", "Item note", 192, 72, 60, ' '},  // 293
    {"dF31", "Item description", 192, 86, 492, ' '},  // 294
    {"dF12", "Place code", 382, 2, 2, 'C'},  // 295
    {"dF28", "Place description", 382, 16, 60, ' '},  // 296
    {"dF32", "Place name", 382, 30, 60, ' '},  // 297
    {"dF33", "Opposing attorney", 382, 44, 60, ' '},  // 298
    {"dF40", "Date of last entry/change", 382, 58, 8, 'D'},  // 299
    {"cG01", "Delinquent acct notes", 580, 86, 78, ' '},  // 300
    {"tF99", "Table Rate", 142, 86, 13, 'N'},  // 301
    {"cH01", "Notes", 602, 30, 78, ' '},  // 302
}};

namespace {

// Inclusive at both ends, so in(5, 5, 5) is true. A range whose first lies above its last matches
// nothing.
bool in(int index, int first, int last) { return index >= first && index <= last; }

}  // namespace

// Every index from 0 to 302 lands on one of the named pages. Only indices outside that span, such
// as negative ones or those past the table, reach the final CaseManager return.
CataloguePage BuiltInPage(int index) {
  using P = CataloguePage;
  // Client labels sit in columns at lefts 2, 132, 252 and 410. Address type (187) fills the free
  // place 132/58 between Phone 2 and Office code. Delinquent account notes (300) sit at 580/86.
  // Both come far from the first block in the table, so they are named singly.
  if (in(index, 0, 23) || index == 187 || index == 300) return P::Client;
  // The case description block 27-66 splits the Case entries into two runs: 67 resumes at left 2,
  // top 44, just under 26 at top 30. Notes (302) join from the table's end.
  if (in(index, 24, 26) || in(index, 67, 100) || index == 302) return P::Case;
  // Forty data/caption pairs. Data labels sit at lefts 2, 232 and 462, and each caption sits 105
  // dots to the right of its data (107, 337, 567).
  if (in(index, 27, 66)) return P::CaseDescription;
  // Only these three entries make up the Split page, in one column at left 2.
  if (in(index, 101, 103)) return P::Split;
  // Fee takes three separate runs that form one continuous grid. Fee and cost entries 104-120 end
  // at 242/30. Trust 152-154 follows at 242/44 through 242/72. Unbilled 163-169 runs from 242/86
  // to 362/72.
  if (in(index, 104, 120) || in(index, 152, 154) || in(index, 163, 169)) return P::Fee;
  // Receivables also continues one grid across its runs. 151 ends at 482/30 and 155 resumes at
  // 482/44. Retainer balance 170 sits at 602/58, and 185-186 fill 602/72 and 602/86.
  if (in(index, 121, 151) || in(index, 155, 162) || index == 170 || in(index, 185, 186)) return P::Receivables;
  // Realization holds two columns of seven, at lefts 2 and 212.
  if (in(index, 171, 184)) return P::Realization;
  // This check must stay above the Financial one: all three ranges lie inside 188-245, and only
  // this order keeps them off Financial. The page uses its own columns at lefts 2, 192 and 397, so
  // 196 at 2/2 does not clash with 188 at 2/2 on the Financial page.
  if (in(index, 196, 198) || in(index, 200, 202) || in(index, 205, 216)) return P::EmployeeDateDescription;
  // Whatever part of 188-245 passes the line above lands here. For example, 199 (Direct/Indirect)
  // falls between 198 and 200, misses the employee ranges and comes here. Table rate 301 joins
  // from the table's end.
  if (in(index, 188, 245) || index == 301) return P::Financial;
  // Allocation columns sit at lefts 2, 207, 412, 637 and 842.
  if (in(index, 246, 280)) return P::Allocation;
  // Calendar columns sit at lefts 2, 192 and 382.
  if (in(index, 281, 299)) return P::Calendar;
  // Reached only by indices outside 0-302, since every index inside is caught above.
  return P::CaseManager;
}

// Checks run top to bottom like BuiltInPage, but they group the indices by shared width rather
// than by page. So one page can carry several widths: Financial uses 135, 185, 165 and 132. One
// width can also span pages: 115 covers entries on the Client, Case, Fee and Receivables pages.
int BuiltInLabelWidth(int index) {
  // Most of the Client page, plus the delinquent account notes (300), take 127.
  if (in(index, 0, 23) || index == 300) return 127;
  // Address type is on the Client page but takes 115. Without this line it would match no later
  // range and fall to the case manager width.
  if (index == 187) return 115;
  // Both runs of the Case page take 115.
  if (in(index, 24, 26) || in(index, 67, 100)) return 115;
  // Notes (302) are on the Case page but take 100, the case description block's width.
  if (index == 302) return 100;
  // All forty case description data and caption labels share 100.
  if (in(index, 27, 66)) return 100;
  // The three Split entries take 125.
  if (in(index, 101, 103)) return 125;
  // One span, 104-170, covers both the Fee and the Receivables runs, including trust 152-154,
  // unbilled 163-169 and retainer balance 170. It stops before 171, so Realization keeps its own
  // width, and 185-186 rejoin at 115.
  if (in(index, 104, 170) || in(index, 185, 186)) return 115;
  // Realization labels take 200.
  if (in(index, 171, 184)) return 200;
  // The first eight Financial amounts and hours, 188-195, take 135.
  if (in(index, 188, 195)) return 135;
  // The date and description entries of the employee page take 185, while the employee columns
  // below take 200.
  if (in(index, 196, 198) || in(index, 200, 202)) return 185;
  // Actual and billable employee code, name, class and department labels take 200.
  if (in(index, 205, 216)) return 200;
  // These are the same Financial leftovers that BuiltInPage sends to Financial one by one: 199,
  // 203-204, 217-218 and 301, all at 185.
  if (index == 199 || in(index, 203, 204) || in(index, 217, 218) || index == 301) return 185;
  // The billing and A/R amounts 219-234 take 165.
  if (in(index, 219, 234)) return 165;
  // The date, grouping and description entries 235-240 take 132.
  if (in(index, 235, 240)) return 132;
  // 241-245, including non-billable hours and amount, go back to 165.
  if (in(index, 241, 245)) return 165;
  // This line must come before the 246-280 line: the UNB amounts and hours take 220, while the
  // rest of the Allocation page takes 200. For example, 255 (UNB Actual fee $) stops here at 220,
  // and 262 (BILLED Actual fee hrs) passes on and gets 200.
  if (in(index, 254, 261)) return 220;
  // The rest of the Allocation page takes 200.
  if (in(index, 246, 280)) return 200;
  // Every Calendar entry takes 185.
  if (in(index, 281, 299)) return 185;
  // Only indices outside 0-302 get here, matching the CaseManager fallback of BuiltInPage.
  return FieldCatalogue::kCaseManagerLabelWidth;
}

}  // namespace vexo::designer
