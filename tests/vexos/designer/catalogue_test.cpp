// The field catalogue against its tables: every built-in entry with its page
// and label place in every family, the counts per family, the pages each
// family shows, the label texts and states of the family rules, the
// transaction catalogue of each type, and the case manager entries that
// description files append.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/delphi_format.h"
#include "vexos/designer/field_catalogue.h"

namespace vexo::designer {
namespace {

using store::ReportFamily;
using F = ReportFamily;

// The catalogue pages, short for the table below.
namespace pg {
// Short aliases so each row of kExpected fits on one line; each name stands for the CataloguePage
// enumerator it is initialised from, so the table and the catalogue compare as the same enum
// values.
constexpr CataloguePage Client = CataloguePage::Client, Case = CataloguePage::Case,
                        CaseDesc = CataloguePage::CaseDescription, Split = CataloguePage::Split,
                        Fee = CataloguePage::Fee, AR = CataloguePage::Receivables, Real = CataloguePage::Realization,
                        EmpDate = CataloguePage::EmployeeDateDescription, Fin = CataloguePage::Financial,
                        Alloc = CataloguePage::Allocation, Cal = CataloguePage::Calendar;
}  // namespace pg

// One row of the built-in catalogue as the tests expect it. The first five fields are checked in
// the Cases family only, while page, label place and label width must hold in every family and
// type listed in kVariants.
struct ExpectedEntry {
  // Position of the entry in the catalogue, running from 0 to 302 with no gaps, and also the
  // argument passed to every FieldCatalogue accessor.
  int index;
  // Four-character code: a family letter ('c', 't', 'r' or 'd') followed by three characters. Some
  // families rewrite it, as the allocation tests show for entries 7 and 86.
  const char* code;
  // Caption as stored, before any family rule changes the label text; labelText can differ from
  // it, as the kLabelCases rows show.
  const char* caption;
  // Width compared with layoutWidth, which is the third three-character field of the layout text.
  int width;
  // Kind character ending the layout text: 'C', 'D', 'N', 'T' or a space for entries that carry
  // none.
  char kind;
  CataloguePage page;  // the page its label is made on
  int left, top;       // the label's place (120 dots per inch)
  // Width of the label itself, unrelated to the field width: entries on one page share it, such as
  // 127 on most Client rows and 100 on CaseDescription.
  int labelWidth;
};

// The built-in catalogue as the designer documents it.
const ExpectedEntry kExpected[] = {
    {0, "cA01", "Client code", 7, 'C', pg::Client, 2, 2, 127},
    {1, "cA02", "Client first name", 30, ' ', pg::Client, 2, 16, 127},
    {2, "cA03", "Client last name", 40, ' ', pg::Client, 2, 30, 127},
    {3, "cA04", "Second name line", 60, ' ', pg::Client, 2, 44, 127},
    {4, "cA05", "Address line 1", 60, ' ', pg::Client, 2, 58, 127},
    {5, "cA06", "Address line 2", 60, ' ', pg::Client, 2, 72, 127},
    {6, "cA07", "City", 30, ' ', pg::Client, 132, 2, 127},
    {7, "cA08", "State/zip/country", 30, ' ', pg::Client, 132, 16, 127},
    {8, "cA09", "Phone 1", 20, ' ', pg::Client, 132, 30, 127},
    {9, "cA10", "Phone 2", 20, ' ', pg::Client, 132, 44, 127},
    {10, "cA11", "Office code", 2, 'C', pg::Client, 132, 72, 127},
    {11, "cA20", "Office name", 30, ' ', pg::Client, 132, 86, 127},
    {12, "cA12", "Coordinating atty code", 4, 'C', pg::Client, 252, 2, 127},
    {13, "cA23", "Coordinating atty name", 36, ' ', pg::Client, 252, 16, 127},
    {14, "cA13", "Client type 1 code", 2, 'C', pg::Client, 252, 30, 127},
    {15, "cA21", "Client type 1 desc", 30, ' ', pg::Client, 252, 44, 127},
    {16, "cA14", "Client type 2 code", 2, 'C', pg::Client, 252, 58, 127},
    {17, "cA22", "Client type 2 desc", 30, ' ', pg::Client, 252, 72, 127},
    {18, "cA15", "Billing rate code", 2, 'C', pg::Client, 252, 86, 127},
    {19, "cA16", "Sales tax", 1, 'C', pg::Client, 410, 2, 127},
    {20, "cA17", "Finance charge", 1, 'C', pg::Client, 410, 16, 127},
    {21, "cA18", "Alt billing format code", 3, 'C', pg::Client, 410, 30, 127},
    {22, "cA19", "Default threshold", 6, ' ', pg::Client, 410, 44, 127},
    {23, "cA00", "Active", 1, 'C', pg::Client, 410, 58, 127},
    {24, "cB01", "Case suffix", 7, 'C', pg::Case, 2, 2, 115},
    {25, "cB02", "Case Alternate ID", 20, ' ', pg::Case, 2, 16, 115},
    {26, "cB03", "Alt billing format", 3, 'C', pg::Case, 2, 30, 115},
    {27, "cB04", "1 data", 50, ' ', pg::CaseDesc, 2, 2, 100},
    {28, "cD01", "1 caption", 25, ' ', pg::CaseDesc, 107, 2, 100},
    {29, "cC02", "2 data", 50, ' ', pg::CaseDesc, 2, 16, 100},
    {30, "cD02", "2 caption", 25, ' ', pg::CaseDesc, 107, 16, 100},
    {31, "cC03", "3 data", 50, ' ', pg::CaseDesc, 2, 30, 100},
    {32, "cD03", "3 caption", 25, ' ', pg::CaseDesc, 107, 30, 100},
    {33, "cC04", "4 data", 50, ' ', pg::CaseDesc, 2, 44, 100},
    {34, "cD04", "4 caption", 25, ' ', pg::CaseDesc, 107, 44, 100},
    {35, "cC05", "5 data", 50, ' ', pg::CaseDesc, 2, 58, 100},
    {36, "cD05", "5 caption", 25, ' ', pg::CaseDesc, 107, 58, 100},
    {37, "cC06", "6 data", 50, ' ', pg::CaseDesc, 2, 72, 100},
    {38, "cD06", "6 caption", 25, ' ', pg::CaseDesc, 107, 72, 100},
    {39, "cC07", "7 data", 50, ' ', pg::CaseDesc, 2, 86, 100},
    {40, "cD07", "7 caption", 25, ' ', pg::CaseDesc, 107, 86, 100},
    {41, "cC08", "8 data", 50, ' ', pg::CaseDesc, 232, 2, 100},
    {42, "cD08", "8 caption", 25, ' ', pg::CaseDesc, 337, 2, 100},
    {43, "cC09", "9 data", 50, ' ', pg::CaseDesc, 232, 16, 100},
    {44, "cD09", "9 caption", 25, ' ', pg::CaseDesc, 337, 16, 100},
    {45, "cC10", "10 data", 50, ' ', pg::CaseDesc, 232, 30, 100},
    {46, "cD10", "10 caption", 25, ' ', pg::CaseDesc, 337, 30, 100},
    {47, "cC11", "11 data", 50, ' ', pg::CaseDesc, 232, 44, 100},
    {48, "cD11", "11 caption", 25, ' ', pg::CaseDesc, 337, 44, 100},
    {49, "cC12", "12 data", 50, ' ', pg::CaseDesc, 232, 58, 100},
    {50, "cD12", "12 caption", 25, ' ', pg::CaseDesc, 337, 58, 100},
    {51, "cC13", "13 data", 50, ' ', pg::CaseDesc, 232, 72, 100},
    {52, "cD13", "13 caption", 25, ' ', pg::CaseDesc, 337, 72, 100},
    {53, "cC14", "14 data", 50, ' ', pg::CaseDesc, 232, 86, 100},
    {54, "cD14", "14 caption", 25, ' ', pg::CaseDesc, 337, 86, 100},
    {55, "cC15", "15 data", 50, ' ', pg::CaseDesc, 462, 2, 100},
    {56, "cD15", "15 caption", 25, ' ', pg::CaseDesc, 567, 2, 100},
    {57, "cC16", "16 data", 50, ' ', pg::CaseDesc, 462, 16, 100},
    {58, "cD16", "16 caption", 25, ' ', pg::CaseDesc, 567, 16, 100},
    {59, "cC17", "17 data", 50, ' ', pg::CaseDesc, 462, 30, 100},
    {60, "cD17", "17 caption", 25, ' ', pg::CaseDesc, 567, 30, 100},
    {61, "cC18", "18 data", 50, ' ', pg::CaseDesc, 462, 44, 100},
    {62, "cD18", "18 caption", 25, ' ', pg::CaseDesc, 567, 44, 100},
    {63, "cC19", "19 data", 50, ' ', pg::CaseDesc, 462, 58, 100},
    {64, "cD19", "19 caption", 25, ' ', pg::CaseDesc, 567, 58, 100},
    {65, "cC20", "20 data", 50, ' ', pg::CaseDesc, 462, 72, 100},
    {66, "cD20", "20 caption", 25, ' ', pg::CaseDesc, 567, 72, 100},
    {67, "cB05", "Resp Atty 1 code", 4, 'C', pg::Case, 2, 44, 115},
    {68, "cB30", "Resp Atty 1 name", 36, ' ', pg::Case, 2, 58, 115},
    {69, "cB06", "Resp Atty 2 code", 4, 'C', pg::Case, 2, 72, 115},
    {70, "cB31", "Resp Atty 2 name", 36, ' ', pg::Case, 2, 86, 115},
    {71, "cB07", "Resp Atty 3 code", 4, 'C', pg::Case, 122, 2, 115},
    {72, "cB32", "Resp Atty 3 name", 36, ' ', pg::Case, 122, 16, 115},
    {73, "cB08", "Department code", 2, 'C', pg::Case, 122, 30, 115},
    {74, "cB33", "Department name", 30, ' ', pg::Case, 122, 44, 115},
    {75, "cB09", "Case type 1 code", 2, 'C', pg::Case, 122, 58, 115},
    {76, "cB34", "Case type 1 desc", 30, ' ', pg::Case, 122, 72, 115},
    {77, "cB10", "Case type 2 code", 2, 'C', pg::Case, 122, 86, 115},
    {78, "cB35", "Case type 2 desc", 30, ' ', pg::Case, 242, 2, 115},
    {79, "cB11", "Case type 3 code", 2, 'C', pg::Case, 242, 16, 115},
    {80, "cB36", "Case type 3 desc", 30, ' ', pg::Case, 242, 30, 115},
    {81, "cB12", "Sales tax switch", 1, 'C', pg::Case, 242, 44, 115},
    {82, "cB13", "Finance chg switch", 1, 'C', pg::Case, 242, 58, 115},
    {83, "cB14", "Statement msg code", 2, 'C', pg::Case, 242, 72, 115},
    {84, "cB37", "Statement msg desc", 120, ' ', pg::Case, 242, 86, 115},
    {85, "cB15", "Fee bill cycle code", 1, 'C', pg::Case, 362, 2, 115},
    {86, "cB16", "Cost bill cycle code", 1, 'C', pg::Case, 362, 16, 115},
    {87, "cB17", "Case bill status 1", 1, 'C', pg::Case, 362, 30, 115},
    {88, "cB18", "Case bill status 2", 1, 'C', pg::Case, 362, 44, 115},
    {89, "cB19", "Billing rate code", 2, 'C', pg::Case, 362, 58, 115},
    {90, "cB20", "Retainer trans code", 1, 'C', pg::Case, 362, 72, 115},
    {91, "cB21", "Threshold $", 6, ' ', pg::Case, 362, 86, 115},
    {92, "cB22", "Fee budget $", 12, ' ', pg::Case, 482, 2, 115},
    {93, "cB23", "Cost budget $", 12, ' ', pg::Case, 482, 16, 115},
    {94, "cB24", "Retainer minimum $", 7, ' ', pg::Case, 482, 30, 115},
    {95, "cB25", "Date case opened", 8, 'D', pg::Case, 482, 44, 115},
    {96, "cB26", "Date case closed", 8, 'D', pg::Case, 482, 58, 115},
    {97, "cB27", "Date last posting", 8, 'D', pg::Case, 482, 72, 115},
    {98, "cB28", "Date last payment", 8, 'D', pg::Case, 482, 86, 115},
    {99, "cB29", "Date last fee", 8, 'D', pg::Case, 602, 2, 115},
    {100, "cB40", "Date last billing", 8, 'D', pg::Case, 602, 16, 115},
    {101, "cE01", "Dummy case code", 14, 'C', pg::Split, 2, 2, 125},
    {102, "cE05", "Receptor case fee %", 7, 'N', pg::Split, 2, 16, 125},
    {103, "cE06", "Receptor case cost %", 7, 'N', pg::Split, 2, 30, 125},
    {104, "cF12", "Actual fee $", 12, 'N', pg::Fee, 2, 2, 115},
    {105, "cF14", "Billable fee $", 12, 'N', pg::Fee, 2, 16, 115},
    {106, "cF18", "Write down fee $", 12, 'N', pg::Fee, 2, 30, 115},
    {107, "cF16", "Write up fee $", 12, 'N', pg::Fee, 2, 44, 115},
    {108, "cF11", "Actual fee hours", 10, 'N', pg::Fee, 2, 58, 115},
    {109, "cF13", "Billable fee hours", 10, 'N', pg::Fee, 2, 72, 115},
    {110, "cF17", "Write down fee hours", 10, 'N', pg::Fee, 2, 86, 115},
    {111, "cF15", "Write up fee hours", 10, 'N', pg::Fee, 122, 2, 115},
    {112, "cF10", "Billed fee hours", 10, 'N', pg::Fee, 122, 16, 115},
    {113, "cF22", "Actual dir cost $", 12, 'N', pg::Fee, 122, 30, 115},
    {114, "cF24", "Billable dir cost $", 12, 'N', pg::Fee, 122, 44, 115},
    {115, "cF28", "Write down dir cost $", 12, 'N', pg::Fee, 122, 58, 115},
    {116, "cF26", "Write up dir cost $", 12, 'N', pg::Fee, 122, 72, 115},
    {117, "cF32", "Actual ind cost $", 12, 'N', pg::Fee, 122, 86, 115},
    {118, "cF34", "Billable ind cost $", 12, 'N', pg::Fee, 242, 2, 115},
    {119, "cF38", "Write down ind cost $", 12, 'N', pg::Fee, 242, 16, 115},
    {120, "cF36", "Write up ind cost $", 12, 'N', pg::Fee, 242, 30, 115},
    {121, "cX21", "Fee billing $", 12, 'N', pg::AR, 2, 2, 115},
    {122, "cX22", "Dir cost billing $", 12, 'N', pg::AR, 2, 16, 115},
    {123, "cX23", "Ind cost billing $", 12, 'N', pg::AR, 2, 30, 115},
    {124, "cX27", "Total cost billing $", 12, 'N', pg::AR, 2, 44, 115},
    {125, "cX24", "Fin chg billing $", 12, 'N', pg::AR, 2, 58, 115},
    {126, "cX25", "Sales tax billing $", 12, 'N', pg::AR, 2, 72, 115},
    {127, "cX26", "Retainer billing $", 12, 'N', pg::AR, 2, 86, 115},
    {128, "cX28", "Total billing $", 12, 'N', pg::AR, 122, 2, 115},
    {129, "cX31", "Fee payment $", 12, 'N', pg::AR, 122, 16, 115},
    {130, "cX32", "Dir cost pmt $", 12, 'N', pg::AR, 122, 30, 115},
    {131, "cX33", "Ind cost pmt $", 12, 'N', pg::AR, 122, 44, 115},
    {132, "cX37", "Total cost pmt $", 12, 'N', pg::AR, 122, 58, 115},
    {133, "cX34", "Fin chg pmt $", 12, 'N', pg::AR, 122, 72, 115},
    {134, "cX35", "Sales tax pmt $", 12, 'N', pg::AR, 122, 86, 115},
    {135, "cX36", "Retainer pmt $", 12, 'N', pg::AR, 242, 2, 115},
    {136, "cX38", "Total payment $", 12, 'N', pg::AR, 242, 16, 115},
    {137, "cX11", "Fee adjustment $", 12, 'N', pg::AR, 242, 30, 115},
    {138, "cX12", "Dir cost adj'ment $", 12, 'N', pg::AR, 242, 44, 115},
    {139, "cX13", "Ind cost adj'ment $", 12, 'N', pg::AR, 242, 58, 115},
    {140, "cX17", "Total cost adj'ment $", 12, 'N', pg::AR, 242, 72, 115},
    {141, "cX14", "Fin chg adj'ment $", 12, 'N', pg::AR, 242, 86, 115},
    {142, "cX15", "Sales tax adj'ment $", 12, 'N', pg::AR, 362, 2, 115},
    {143, "cX16", "Retainer adj'ment $", 12, 'N', pg::AR, 362, 16, 115},
    {144, "cX18", "Total adjustment $", 12, 'N', pg::AR, 362, 30, 115},
    {145, "cX41", "Fee transfer $", 12, 'N', pg::AR, 362, 44, 115},
    {146, "cX42", "Dir cost transfer $", 12, 'N', pg::AR, 362, 58, 115},
    {147, "cX43", "Ind cost transfer $", 12, 'N', pg::AR, 362, 72, 115},
    {148, "cX47", "Total cost transfer $", 12, 'N', pg::AR, 362, 86, 115},
    {149, "cX44", "Fin chg transfer $", 12, 'N', pg::AR, 482, 2, 115},
    {150, "cX45", "Sales tax transfer $", 12, 'N', pg::AR, 482, 16, 115},
    {151, "cX46", "Retainer transfer $", 12, 'N', pg::AR, 482, 30, 115},
    {152, "cF41", "Trust debits", 12, 'N', pg::Fee, 242, 44, 115},
    {153, "cF42", "Trust credits", 12, 'N', pg::Fee, 242, 58, 115},
    {154, "cF43", "Trust balance", 12, 'N', pg::Fee, 242, 72, 115},
    {155, "cX51", "Fee A/R $", 12, 'N', pg::AR, 482, 44, 115},
    {156, "cX52", "Direct cost A/R $", 12, 'N', pg::AR, 482, 58, 115},
    {157, "cX53", "Indirect cost A/R $", 12, 'N', pg::AR, 482, 72, 115},
    {158, "cX57", "Total costs A/R $", 12, 'N', pg::AR, 482, 86, 115},
    {159, "cX54", "Fin charge A/R $", 12, 'N', pg::AR, 602, 2, 115},
    {160, "cX55", "Sales tax A/R $", 12, 'N', pg::AR, 602, 16, 115},
    {161, "cX56", "Retainer A/R $", 12, 'N', pg::AR, 602, 30, 115},
    {162, "cX58", "Total A/R $", 12, 'N', pg::AR, 602, 44, 115},
    {163, "cF19", "Unbilled fee $", 12, 'N', pg::Fee, 242, 86, 115},
    {164, "cF29", "Unbilled dir cost $", 12, 'N', pg::Fee, 362, 2, 115},
    {165, "cF39", "Unbilled ind cost $", 12, 'N', pg::Fee, 362, 16, 115},
    {166, "cF49", "Unbilled total cost $", 12, 'N', pg::Fee, 362, 30, 115},
    {167, "cF59", "Unbilled fin charge $", 12, 'N', pg::Fee, 362, 44, 115},
    {168, "cF69", "Unbilled sales tax $", 12, 'N', pg::Fee, 362, 58, 115},
    {169, "cF79", "Unbilled total $", 12, 'N', pg::Fee, 362, 72, 115},
    {170, "cX61", "Retainer balance", 12, 'N', pg::AR, 602, 58, 115},
    {171, "cX71", "Fee billing realization", 12, 'N', pg::Real, 2, 2, 200},
    {172, "cX72", "Direct cost billing realization", 12, 'N', pg::Real, 2, 16, 200},
    {173, "cX73", "Indirect cost billing realization", 12, 'N', pg::Real, 2, 30, 200},
    {174, "cX77", "Total cost billing realization", 12, 'N', pg::Real, 2, 44, 200},
    {175, "cX78", "Total billing realization", 12, 'N', pg::Real, 2, 58, 200},
    {176, "cX91", "Remaining fee budget $", 12, 'N', pg::Real, 2, 72, 200},
    {177, "cX92", "% fee budget used", 7, 'N', pg::Real, 2, 86, 200},
    {178, "cX93", "Remaining cost budget $", 12, 'N', pg::Real, 212, 2, 200},
    {179, "cX94", "% cost budget used", 7, 'N', pg::Real, 212, 16, 200},
    {180, "cX81", "Fee collection realization", 12, 'N', pg::Real, 212, 30, 200},
    {181, "cX82", "Direct cost collection realization", 12, 'N', pg::Real, 212, 44, 200},
    {182, "cX83", "Indirect cost collection realization", 12, 'N', pg::Real, 212, 58, 200},
    {183, "cX87", "Total cost collection realization", 12, 'N', pg::Real, 212, 72, 200},
    {184, "cX88", "Total collection realization", 12, 'N', pg::Real, 212, 86, 200},
    {185, "cX99", "Unapplied cash", 12, 'N', pg::AR, 602, 72, 115},
    {186, "cZ99", "Count", 7, 'N', pg::AR, 602, 86, 115},
    {187, "cT01", "Address type", 1, 'C', pg::Client, 132, 58, 115},
    {188, "tF12", "Actual $", 15, 'N', pg::Fin, 2, 2, 135},
    {189, "tF14", "Billable $", 15, 'N', pg::Fin, 2, 16, 135},
    {190, "tF18", "Write down $", 15, 'N', pg::Fin, 2, 30, 135},
    {191, "tF16", "Write up $", 15, 'N', pg::Fin, 2, 44, 135},
    {192, "tF11", "Actual hours", 13, 'N', pg::Fin, 2, 58, 135},
    {193, "tF13", "Billable hours", 13, 'N', pg::Fin, 2, 72, 135},
    {194, "tF17", "Write down hours", 13, 'N', pg::Fin, 2, 86, 135},
    {195, "tF15", "Write up hours", 13, 'N', pg::Fin, 142, 2, 135},
    {196, "tF01", "Transaction date", 8, 'D', pg::EmpDate, 2, 2, 185},
    {197, "tF02", "Billing date", 8, 'D', pg::EmpDate, 2, 16, 185},
    {198, "tF03", "Entry date", 8, 'D', pg::EmpDate, 2, 30, 185},
    {199, "tF09", "Direct/Indirect", 1, 'C', pg::Fin, 142, 16, 185},
    {200, "tF04", "Grouping code", 2, ' ', pg::EmpDate, 2, 44, 185},
    {201, "tF05", "Grouping code description", 30, ' ', pg::EmpDate, 2, 58, 185},
    {202, "tF06", "Transaction description", 60, ' ', pg::EmpDate, 2, 72, 185},
    {203, "tF07", "Invoice Number", 8, 'N', pg::Fin, 142, 30, 185},
    {204, "tF08", "Hold, no bill, dummy, receptor", 1, 'C', pg::Fin, 142, 44, 185},
    {205, "tF20", "Actual employee code", 4, 'C', pg::EmpDate, 192, 2, 200},
    {206, "tF21", "Actual employee name", 36, ' ', pg::EmpDate, 192, 16, 200},
    {207, "tF22", "Actual employee class code", 2, ' ', pg::EmpDate, 192, 30, 200},
    {208, "tF23", "Actual employee class description", 30, ' ', pg::EmpDate, 192, 44, 200},
    {209, "tF24", "Actual employee department code", 2, ' ', pg::EmpDate, 192, 58, 200},
    {210, "tF25", "Actual employee department name", 30, ' ', pg::EmpDate, 192, 72, 200},
    {211, "tF26", "Billable employee code", 4, 'C', pg::EmpDate, 397, 2, 200},
    {212, "tF27", "Billable employee name", 36, ' ', pg::EmpDate, 397, 16, 200},
    {213, "tF28", "Billable employee class code", 2, ' ', pg::EmpDate, 397, 30, 200},
    {214, "tF29", "Billable employee class description", 30, ' ', pg::EmpDate, 397, 44, 200},
    {215, "tF30", "Billable employee department code", 2, ' ', pg::EmpDate, 397, 58, 200},
    {216, "tF31", "Billable employee department name", 30, ' ', pg::EmpDate, 397, 72, 200},
    {217, "tF41", "Effective billing rate", 10, 'N', pg::Fin, 142, 58, 185},
    {218, "tF42", "Apparent billing rate", 10, 'N', pg::Fin, 142, 72, 185},
    {219, "tX21", "Fee", 15, 'N', pg::Fin, 2, 2, 165},
    {220, "tX22", "Direct cost", 15, 'N', pg::Fin, 2, 16, 165},
    {221, "tX23", "Indirect cost", 15, 'N', pg::Fin, 2, 30, 165},
    {222, "tX27", "Total cost", 15, 'N', pg::Fin, 2, 44, 165},
    {223, "tX24", "Fin charge", 15, 'N', pg::Fin, 2, 58, 165},
    {224, "tX25", "Sales tax", 15, 'N', pg::Fin, 2, 72, 165},
    {225, "tX26", "Retainer", 15, 'N', pg::Fin, 2, 86, 165},
    {226, "tX28", "Total", 15, 'N', pg::Fin, 172, 2, 165},
    {227, "tX31", "Fee A/R $", 15, 'N', pg::Fin, 342, 2, 165},
    {228, "tX32", "Direct cost A/R $", 15, 'N', pg::Fin, 342, 16, 165},
    {229, "tX33", "Indirect cost A/R $", 15, 'N', pg::Fin, 342, 30, 165},
    {230, "tX37", "Total cost A/R $", 15, 'N', pg::Fin, 342, 44, 165},
    {231, "tX34", "Fin charge A/R $", 15, 'N', pg::Fin, 342, 58, 165},
    {232, "tX35", "Sales tax A/R $", 15, 'N', pg::Fin, 342, 72, 165},
    {233, "tX36", "Retainer A/R $", 15, 'N', pg::Fin, 342, 86, 165},
    {234, "tX38", "Total A/R $", 15, 'N', pg::Fin, 512, 2, 165},
    {235, "tX01", " date", 8, 'D', pg::Fin, 172, 16, 132},
    {236, "tX02", "Billing date", 8, 'D', pg::Fin, 172, 30, 132},
    {237, "tX03", "Entry date", 8, 'D', pg::Fin, 172, 44, 132},
    {238, "tX04", "Grouping code", 2, ' ', pg::Fin, 172, 58, 132},
    {239, "tX05", "Grouping description", 30, ' ', pg::Fin, 172, 72, 132},
    {240, "tX06", "Transaction description", 60, ' ', pg::Fin, 172, 86, 132},
    {241, "tX07", "Invoice number", 8, 'N', pg::Fin, 512, 16, 165},
    {242, "tX09", "Frozen switch", 1, ' ', pg::Fin, 512, 30, 165},
    {243, "tF43", "Non-billable hours", 13, 'N', pg::Fin, 332, 2, 165},
    {244, "tF44", "Non-billable $", 15, 'N', pg::Fin, 332, 16, 165},
    {245, "tX40", "Unapplied cash", 15, 'N', pg::Fin, 512, 44, 165},
    {246, "rF20", "Working atty code", 4, 'C', pg::Alloc, 2, 2, 200},
    {247, "rF21", "Working atty name", 36, ' ', pg::Alloc, 2, 16, 200},
    {248, "rF22", "Working atty class code", 2, 'C', pg::Alloc, 2, 30, 200},
    {249, "rF23", "Working atty class desc", 30, ' ', pg::Alloc, 2, 44, 200},
    {250, "rF24", "Working atty dept code", 2, 'C', pg::Alloc, 2, 58, 200},
    {251, "rF25", "Working atty dept name", 30, ' ', pg::Alloc, 2, 72, 200},
    {252, "rF04", "group code", 2, ' ', pg::Alloc, 2, 86, 200},
    {253, "rF05", "group desc", 30, ' ', pg::Alloc, 2, 100, 200},
    {254, "rF31", "UNB Actual fee hrs", 13, 'N', pg::Alloc, 842, 2, 220},
    {255, "rF32", "UNB Actual fee $", 15, 'N', pg::Alloc, 412, 2, 220},
    {256, "rF33", "UNB Billable fee hrs", 13, 'N', pg::Alloc, 842, 16, 220},
    {257, "rF34", "UNB Billable fee $", 15, 'N', pg::Alloc, 412, 16, 220},
    {258, "rF35", "UNB Write up fee hrs", 13, 'N', pg::Alloc, 842, 30, 220},
    {259, "rF36", "UNB Write up fee $", 15, 'N', pg::Alloc, 412, 30, 220},
    {260, "rF37", "UNB Write dn fee hrs", 13, 'N', pg::Alloc, 842, 44, 220},
    {261, "rF38", "UNB Write dn fee $", 15, 'N', pg::Alloc, 412, 44, 220},
    {262, "rF11", "BILLED Actual fee hrs", 13, 'N', pg::Alloc, 842, 58, 200},
    {263, "rF12", "BILLED Actual fee $", 15, 'N', pg::Alloc, 637, 2, 200},
    {264, "rF13", "BILLED Billable fee hrs", 13, 'N', pg::Alloc, 842, 72, 200},
    {265, "rF14", "BILLED Billable fee $", 15, 'N', pg::Alloc, 637, 16, 200},
    {266, "rF15", "BILLED Write up fee hrs", 13, 'N', pg::Alloc, 842, 86, 200},
    {267, "rF16", "BILLED Write up fee $", 15, 'N', pg::Alloc, 637, 30, 200},
    {268, "rF17", "BILLED Write dn fee hrs", 13, 'N', pg::Alloc, 842, 100, 200},
    {269, "rF18", "BILLED Write dn fee $", 15, 'N', pg::Alloc, 637, 44, 200},
    {270, "rX01", "Fee payments", 15, 'N', pg::Alloc, 412, 58, 200},
    {271, "rX02", "Fee adjustments", 15, 'N', pg::Alloc, 412, 72, 200},
    {272, "rX03", "Fee transfers", 15, 'N', pg::Alloc, 412, 86, 200},
    {273, "rX11", "Billing rate", 13, 'N', pg::Alloc, 207, 16, 200},
    {274, "rX12", "Collection rate", 13, 'N', pg::Alloc, 207, 30, 200},
    {275, "rF26", "Standard rate", 13, 'N', pg::Alloc, 207, 44, 200},
    {276, "rX21", "Billing variance", 13, 'N', pg::Alloc, 207, 58, 200},
    {277, "rX22", "Collection variance", 13, 'N', pg::Alloc, 207, 72, 200},
    {278, "rX23", "Collection per cent", 13, 'N', pg::Alloc, 207, 86, 200},
    {279, "rX30", "A/R", 15, 'N', pg::Alloc, 207, 100, 200},
    {280, "rF06", "Direct/Indirect", 1, 'C', pg::Alloc, 207, 2, 200},
    {281, "dF01", "Date", 8, 'D', pg::Cal, 2, 2, 185},
    {282, "dF02", "Time", 8, 'T', pg::Cal, 2, 16, 185},
    {283, "dF20", "Attorney code", 4, 'C', pg::Cal, 2, 30, 185},
    {284, "dF21", "Attorney name", 36, ' ', pg::Cal, 2, 44, 185},
    {285, "dF22", "Attorney class code", 2, 'C', pg::Cal, 2, 58, 185},
    {286, "dF23", "Attorney class description", 30, ' ', pg::Cal, 2, 72, 185},
    {287, "dF24", "Attorney department code", 2, 'C', pg::Cal, 2, 86, 185},
    {288, "dF25", "Attorney department name", 30, ' ', pg::Cal, 192, 2, 185},
    {289, "dF10", "Item code 1", 2, 'C', pg::Cal, 192, 16, 185},
    {290, "dF26", "Item code 1 desc", 30, ' ', pg::Cal, 192, 30, 185},
    {291, "dF11", "Item code 2", 2, 'C', pg::Cal, 192, 44, 185},
    {292, "dF27", "Item code 2 desc", 30, ' ', pg::Cal, 192, 58, 185},
    {293, "dF30", "Item note", 60, ' ', pg::Cal, 192, 72, 185},
    {294, "dF31", "Item description", 492, ' ', pg::Cal, 192, 86, 185},
    {295, "dF12", "Place code", 2, 'C', pg::Cal, 382, 2, 185},
    {296, "dF28", "Place description", 60, ' ', pg::Cal, 382, 16, 185},
    {297, "dF32", "Place name", 60, ' ', pg::Cal, 382, 30, 185},
    {298, "dF33", "Opposing attorney", 60, ' ', pg::Cal, 382, 44, 185},
    {299, "dF40", "Date of last entry/change", 8, 'D', pg::Cal, 382, 58, 185},
    {300, "cG01", "Delinquent acct notes", 78, ' ', pg::Client, 580, 86, 127},
    {301, "tF99", "Table Rate", 13, 'N', pg::Fin, 142, 86, 185},
    {302, "cH01", "Notes", 78, ' ', pg::Case, 602, 30, 100},
};

// Builds a fresh catalogue for one family. A type of -1 is used for families that have no
// transaction or allocation type, and altIdCap only changes the kind of entry 25, as
// LayoutTextsCarryPlaceWidthAndKind checks.
FieldCatalogue Catalogue(F family, int type = -1, bool altIdCap = false) {
  return FieldCatalogue(CatalogueOptions{family, type, altIdCap});
}

// Checks the stored text of each entry in the Cases family only. The place and page checks for the
// other families are in KeepsEveryLabelOnItsPageAtItsPlaceInEveryFamily.
TEST(FieldCatalogue, HoldsEveryBuiltInEntryWithItsCodeCaptionWidthAndKind) {
  const FieldCatalogue catalogue = Catalogue(F::Cases);
  // last() is the index of the final entry, not a count, so 302 means 303 entries, which the next
  // line ties to the table's length.
  ASSERT_EQ(catalogue.last(), 302);
  // Guards against a row being dropped from or added to kExpected without the loop noticing, since
  // the loop walks the table rather than the catalogue.
  ASSERT_EQ(std::size(kExpected), 303u);
  for (const ExpectedEntry& e : kExpected) {
    // Names the failing row by its index so a mismatch among the 303 rows can be found at once.
    SCOPED_TRACE("entry " + std::to_string(e.index));
    EXPECT_EQ(catalogue.code(e.index), e.code);
    EXPECT_EQ(catalogue.caption(e.index), e.caption);
    EXPECT_EQ(catalogue.layoutWidth(e.index), e.width);
    EXPECT_EQ(catalogue.layoutKind(e.index), e.kind);
    // Each layout text is exactly ten characters: three right-aligned three-character numbers
    // (left, top, width) and the kind character.
    EXPECT_EQ(catalogue.layout(e.index).size(), 10u);
  }
}

// Tallies entries by the first letter of their code. The totals match the table: 188 'c' rows from
// 0 to 187 plus entries 300 and 302 give 190; 't' is 188 to 245 plus 301, giving 59; 'r' is 246 to
// 280, giving 35; 'd' is 281 to 299, giving 19. Together they make 303.
TEST(FieldCatalogue, CountsEntriesPerFamilyLetter) {
  const FieldCatalogue catalogue = Catalogue(F::Cases);
  std::map<char, int> counts;
  // Uses only the first character of each code as the map key, so an empty code here would be
  // undefined behaviour; every built-in code has four characters.
  for (int i = 0; i <= catalogue.last(); ++i) ++counts[catalogue.code(i)[0]];
  // The whole map is compared, so a fifth letter appearing anywhere in the catalogue fails this
  // test as well.
  EXPECT_EQ(counts, (std::map<char, int>{{'c', 190}, {'t', 59}, {'r', 35}, {'d', 19}}));
}

// Worked layouts. Entry 0 has left 2, top 2, width 7 and kind 'C', giving "  2  2  7C". Entry 6
// has 132, 2, 30 and kind ' ', giving "132  2 30 ". Entry 300 gives "580 86 78 ".
TEST(FieldCatalogue, LayoutTextsCarryPlaceWidthAndKind) {
  const FieldCatalogue catalogue = Catalogue(F::Cases);
  // The layout place here matches the label place in kExpected for these entries;
  // ChangesCodesAndLayoutsWhereAFamilyAsks shows that a family can move the layout while the label
  // stays put.
  EXPECT_EQ(catalogue.layout(0), "  2  2  7C");
  EXPECT_EQ(catalogue.layout(6), "132  2 30 ");
  EXPECT_EQ(catalogue.layout(300), "580 86 78 ");
  // The case alternate id is a code only where the office says so.
  EXPECT_EQ(catalogue.layoutKind(25), ' ');
  // The only difference made by the third option: entry 25 turns from a plain ' ' field into a 'C'
  // field.
  EXPECT_EQ(Catalogue(F::Cases, -1, true).layoutKind(25), 'C');
}

// find returns an optional index and scans from the front, so when a family gives two entries the
// same code the lower index is returned.
TEST(FieldCatalogue, FindsTheFirstEntryOfAKey) {
  // Revenue allocation type 1 is used because it is a family in which entry 7 is recoded to cA04,
  // making the duplicate lookup meaningful.
  const FieldCatalogue catalogue = Catalogue(F::RevenueAllocation, 1);
  EXPECT_EQ(catalogue.find("cA01"), 0);
  // Codes from the other letter groups resolve too: a catalogue holds every entry whatever its
  // family, and only states and visible pages differ.
  EXPECT_EQ(catalogue.find("tF41"), 217);
  EXPECT_EQ(catalogue.find("rX30"), 279);
  // Both State/Zip entries carry cA04 in revenue allocation; the first wins.
  EXPECT_EQ(catalogue.find("cA04"), 3);
  // A code not in the table yields an empty optional rather than an index such as -1.
  EXPECT_FALSE(catalogue.find("cA99").has_value());
}

// ---- Pages ---------------------------------------------------------------------------------

std::set<CataloguePage> VisiblePages(const FieldCatalogue& catalogue) {
  // Collects the pages whose visible flag is set. Offered and NoTwoLabelsShownTogetherShareAPlace
  // rely on it to ignore entries whose page is not shown.
  std::set<CataloguePage> pages;
  for (const PageInfo& page : catalogue.pages())
    if (page.visible) pages.insert(page.page);
  // Returned as a set, so duplicate PageInfo records for one page, or their order, make no
  // difference to the comparisons.
  return pages;
}

// Every family shows Client, Case, CaseDescription and Ranges; the lambda adds each family's own
// pages. Calculated appears only for Cases and revenue allocation, and transaction types 4 and 7
// lose the EmployeeDateDescription page.
TEST(FieldCatalogue, ShowsThePagesOfEachFamily) {
  using P = CataloguePage;
  // The pages common to all variants below; Ranges is never a page that entries in kExpected sit
  // on.
  const std::set<P> always = {P::Client, P::Case, P::CaseDescription, P::Ranges};
  // Copies the common set and adds the family's extra pages, so each row states only what differs.
  auto with = [&always](std::initializer_list<P> more) {
    std::set<P> pages = always;
    pages.insert(more.begin(), more.end());
    return pages;
  };
  // One family and type with the exact set of pages it must show, no more and no fewer.
  struct Case {
    F family;
    int type;
    std::set<P> pages;
  };
  // Transaction types 0 and 3 show the employee/date page while 4 and 7 do not; types 1, 2, 5 and
  // 6 are left to OffersEachTransactionTypeItsEntries.
  const Case cases[] = {
      {F::Cases, -1, with({P::Split, P::Fee, P::Receivables, P::Realization, P::Calculated})},
      {F::DocketCalendar, -1, with({P::Calendar})},
      {F::CaseManager, -1, with({P::CaseManager})},
      {F::RevenueAllocation, 1, with({P::Allocation, P::Calculated})},
      {F::Transactions, 0, with({P::EmployeeDateDescription, P::Financial})},
      {F::Transactions, 3, with({P::EmployeeDateDescription, P::Financial})},
      {F::Transactions, 4, with({P::Financial})},
      {F::Transactions, 7, with({P::Financial})},
  };
  for (const Case& c : cases) {
    // Names the failing row by family letter and type, because several rows share a family.
    SCOPED_TRACE(std::string(1, store::FamilyLetter(c.family)) + " type " + std::to_string(c.type));
    EXPECT_EQ(VisiblePages(Catalogue(c.family, c.type)), c.pages);
  }
  // The caption of one page depends on the transaction type; the '&' marks the accelerator letter,
  // which the case manager test strips before matching a message.
  EXPECT_EQ(Catalogue(F::Transactions, 3).page(P::EmployeeDateDescription).caption, "D&ate, Description");
  // Type 1 keeps the employee wording, while type 3 drops it; this matches type 3 greying the
  // employee entries in kLabelCases.
  EXPECT_EQ(Catalogue(F::Transactions, 1).page(P::EmployeeDateDescription).caption, "Em&ployee, date, description");
}

// ---- Label texts and states ------------------------------------------------------------------------

struct LabelCase {
  // Readable name used in the trace, since many rows share a family and index.
  const char* name;
  F family;
  // Transaction or allocation type for the catalogue options, or -1 for families without one.
  int type;
  int index;
  // Expected labelText. An empty string goes with a Disabled entry that keeps its place but shows
  // no label, as for case manager entry 1.
  const char* text;
  // Hidden entries are skipped by the overlap test and by Offered, while Disabled ones are still
  // listed and still take a place.
  EntryState state;
};

// Each row builds its own catalogue. Worked cut: case manager entry 216, "Billable employee
// department name", keeps its first 26 characters, giving "Billable employee departme". Allocation
// type 2 swaps fee wording for cost wording, and transaction types 4 to 7 rename the tX01 date.
const LabelCase kLabelCases[] = {
    {"cases keep captions", F::Cases, -1, 2, "Client last name", EntryState::Enabled},
    {"cases show notes", F::Cases, -1, 300, "Delinquent acct notes", EntryState::Enabled},
    {"cases hide unbilled finance charge", F::Cases, -1, 167, "Unbilled fin charge $", EntryState::Hidden},
    {"cases hide unbilled sales tax", F::Cases, -1, 168, "Unbilled sales tax $", EntryState::Hidden},
    {"docket hides delinquent notes", F::DocketCalendar, -1, 300, "Delinquent acct notes", EntryState::Hidden},
    {"docket hides case notes", F::DocketCalendar, -1, 302, "Notes", EntryState::Hidden},
    {"docket greys addresses", F::DocketCalendar, -1, 5, "Address line 2", EntryState::Disabled},
    {"docket greys state", F::DocketCalendar, -1, 7, "State/zip/country", EntryState::Disabled},
    {"docket greys billing rate", F::DocketCalendar, -1, 18, "Billing rate code", EntryState::Disabled},
    {"docket greys statement message", F::DocketCalendar, -1, 84, "Statement msg desc", EntryState::Disabled},
    {"docket greys dates", F::DocketCalendar, -1, 100, "Date last billing", EntryState::Disabled},
    {"docket keeps date opened", F::DocketCalendar, -1, 95, "Date case opened", EntryState::Enabled},
    {"docket greys address type", F::DocketCalendar, -1, 187, "Address type", EntryState::Disabled},
    {"case manager cuts captions", F::CaseManager, -1, 202, "Transaction description", EntryState::Enabled},
    {"case manager cuts at 26", F::CaseManager, -1, 216, "Billable employee departme", EntryState::Enabled},
    {"case manager first name", F::CaseManager, -1, 1, "", EntryState::Disabled},
    {"case manager full name", F::CaseManager, -1, 2, "Client Full Name", EntryState::Enabled},
    {"allocation state/zip 3", F::RevenueAllocation, 1, 3, "State/Zip", EntryState::Disabled},
    {"allocation state/zip 7", F::RevenueAllocation, 1, 7, "State/Zip", EntryState::Enabled},
    {"allocation client attorney", F::RevenueAllocation, 1, 12, "Client attorney code", EntryState::Enabled},
    {"allocation client attorney name", F::RevenueAllocation, 1, 13, "Client attorney name", EntryState::Enabled},
    {"allocation fee group", F::RevenueAllocation, 1, 252, "Fee group code", EntryState::Enabled},
    {"allocation cost group", F::RevenueAllocation, 2, 253, "Cost group desc", EntryState::Enabled},
    {"allocation cost amounts", F::RevenueAllocation, 2, 255, "UNB Actual cost $", EntryState::Enabled},
    {"allocation cost hours blank", F::RevenueAllocation, 2, 254, "", EntryState::Disabled},
    {"allocation billed cost", F::RevenueAllocation, 2, 269, "BILLED Write dn cost $", EntryState::Enabled},
    {"allocation cost payments", F::RevenueAllocation, 2, 270, "Cost payments", EntryState::Enabled},
    {"allocation cost transfers", F::RevenueAllocation, 2, 272, "Cost transfers", EntryState::Enabled},
    {"allocation fee hours", F::RevenueAllocation, 1, 254, "UNB Actual fee hrs", EntryState::Enabled},
    {"allocation fee cycle greyed for costs", F::RevenueAllocation, 2, 85, "Fee bill cycle code", EntryState::Disabled},
    {"allocation cost cycle greyed for fees", F::RevenueAllocation, 1, 86, "Cost bill cycle code", EntryState::Disabled},
    {"allocation direct/indirect for fees", F::RevenueAllocation, 1, 280, "Direct/Indirect", EntryState::Disabled},
    {"transactions hours/units", F::Transactions, 0, 192, "Actual hours/units", EntryState::Enabled},
    {"transactions fee hours", F::Transactions, 1, 193, "Billable hours", EntryState::Enabled},
    {"transactions cost units", F::Transactions, 2, 195, "Write up units", EntryState::Enabled},
    {"transactions direct/indirect", F::Transactions, 0, 199, "Fee/Direct Cost/Indirect Cost", EntryState::Enabled},
    {"transactions fees greys direct/indirect", F::Transactions, 1, 199, "Fee/Direct Cost/Indirect Cost",
     EntryState::Disabled},
    {"transactions costs direct/indirect", F::Transactions, 2, 199, "Direct/Indirect", EntryState::Enabled},
    {"transactions debit/credit", F::Transactions, 3, 199, "Debit/Credit", EntryState::Enabled},
    {"transactions table rate for fees", F::Transactions, 1, 301, "Table Rate", EntryState::Enabled},
    {"transactions no table rate for costs", F::Transactions, 2, 301, "Table Rate", EntryState::Hidden},
    {"billing date", F::Transactions, 4, 235, "Billing date", EntryState::Enabled},
    {"payment date", F::Transactions, 5, 235, "Payment date", EntryState::Enabled},
    {"adjustment date", F::Transactions, 6, 235, "Adjustment date", EntryState::Enabled},
    {"transfer date", F::Transactions, 7, 235, "Transfer date", EntryState::Enabled},
    {"billing pmt date", F::Transactions, 4, 236, "Pmt date (range only)", EntryState::Enabled},
    {"billing cutoff", F::Transactions, 4, 237, "CutOff date", EntryState::Enabled},
    {"fee billing", F::Transactions, 4, 219, "Fee billing $", EntryState::Enabled},
    {"total payment", F::Transactions, 5, 226, "Total payment $", EntryState::Enabled},
    {"retainer adjustment", F::Transactions, 6, 225, "Retainer adjustment $", EntryState::Enabled},
    {"billing a/r", F::Transactions, 4, 227, "Fee A/R $", EntryState::Enabled},
    {"payment a/r greyed", F::Transactions, 5, 227, "Fee A/R $", EntryState::Disabled},
    {"billing frozen switch", F::Transactions, 4, 242, "Frozen switch", EntryState::Enabled},
    {"payment frozen switch hidden", F::Transactions, 5, 242, "Frozen switch", EntryState::Hidden},
    {"billing unapplied hidden", F::Transactions, 4, 245, "Unapplied cash", EntryState::Hidden},
    {"payment unapplied", F::Transactions, 5, 245, "Unapplied cash", EntryState::Enabled},
    {"fees hide billing amounts", F::Transactions, 1, 219, "Fee", EntryState::Hidden},
    {"billings grey employees", F::Transactions, 4, 205, "Actual employee code", EntryState::Disabled},
    {"billings hide actual $", F::Transactions, 4, 188, "Actual $", EntryState::Hidden},
    {"trust greys billing date", F::Transactions, 3, 197, "Billing date", EntryState::Disabled},
    {"trust greys employees", F::Transactions, 3, 211, "Billable employee code", EntryState::Disabled},
    {"trust hides billable", F::Transactions, 3, 189, "Billable $", EntryState::Hidden},
    {"trust hides invoice number", F::Transactions, 3, 203, "Invoice Number", EntryState::Hidden},
    {"trust keeps actual", F::Transactions, 3, 188, "Actual $", EntryState::Enabled},
};

// A fresh catalogue per row keeps the rows independent, so no family rule can leak from one case
// into the next.
TEST(FieldCatalogue, AppliesTheFamilyRulesToLabelsAndStates) {
  for (const LabelCase& c : kLabelCases) {
    SCOPED_TRACE(c.name);
    const FieldCatalogue catalogue = Catalogue(c.family, c.type);
    // Checked as a pair with the state, since some rows keep the caption text but change only the
    // state, as with transaction types 1 and 2 at entry 301.
    EXPECT_EQ(catalogue.labelText(c.index), c.text);
    EXPECT_EQ(catalogue.state(c.index), c.state);
  }
}

// Family rules can change an entry's code, caption and layout while its label keeps its place. In
// allocation type 1, entry 7 becomes a second cA04 "State/Zip", and both entries 3 and 7 take the
// layout "132 16 30 ".
TEST(FieldCatalogue, ChangesCodesAndLayoutsWhereAFamilyAsks) {
  const FieldCatalogue allocation = Catalogue(F::RevenueAllocation, 1);
  EXPECT_EQ(allocation.code(7), "cA04");
  EXPECT_EQ(allocation.caption(7), "State/Zip");
  // Entry 3 keeps code cA04 but its layout moves from the table's place 2,44 with width 60 to
  // 132,16 with width 30, the same as entry 7.
  EXPECT_EQ(allocation.layout(3), "132 16 30 ");
  EXPECT_EQ(allocation.layout(7), "132 16 30 ");
  // The labels stay where they were made.
  EXPECT_EQ(allocation.entry(3).labelTop, Catalogue(F::Cases).entry(3).labelTop);
  // Entry 86 carries cB15 for allocation type 2 and cB16 for type 1. Each of entries 85 and 86 is
  // greyed in one of the two types, per kLabelCases.
  EXPECT_EQ(Catalogue(F::RevenueAllocation, 2).code(86), "cB15");
  EXPECT_EQ(Catalogue(F::RevenueAllocation, 1).code(86), "cB16");
  // In the case manager family entry 2 keeps its place at 2,30 but widens from 40 to 72, matching
  // its "Client Full Name" label, while entry 1 is blanked.
  EXPECT_EQ(Catalogue(F::CaseManager).layout(2), "  2 30 72 ");
  EXPECT_EQ(Catalogue(F::CaseManager).layoutWidth(2), 72);
}

// ---- The transaction catalogue of each type ------------------------------------------------------

// The transaction entries a type offers: enabled and disabled ones on its pages.
std::pair<std::set<std::string>, std::set<std::string>> Offered(int type) {
  // Collects the transaction entries a type offers, split by state. Entries not starting with 't',
  // entries on pages the type does not show, and Hidden entries are all dropped.
  const FieldCatalogue catalogue = Catalogue(F::Transactions, type);
  std::set<CataloguePage> pages = VisiblePages(catalogue);
  std::set<std::string> enabled, disabled;
  for (int i = 0; i <= catalogue.last(); ++i) {
    const CatalogueEntry& e = catalogue.entry(i);
    // Skipping entries on hidden pages matters: the EmployeeDateDescription entries exist in every
    // catalogue but are not shown for types 4 to 7.
    if (e.code[0] != 't' || !pages.count(e.page)) continue;
    // The leading 't' is removed so the expected sets below can use codes such as "F12" and ranges
    // such as "F20-F31".
    if (e.state == EntryState::Enabled) enabled.insert(e.code.substr(1));
    if (e.state == EntryState::Disabled) disabled.insert(e.code.substr(1));
  }
  return {enabled, disabled};
}

// Builds a code set from single codes plus ranges written as a letter and two digits, a dash, then
// a letter and two digits. For "F20-F31", substr(1,2) gives 20 and substr(5,2) gives 31, so F20
// through F31 are added, twelve codes in all.
std::set<std::string> Codes(std::initializer_list<const char*> codes, std::initializer_list<const char*> ranges = {}) {
  std::set<std::string> set(codes.begin(), codes.end());
  for (const char* range : ranges) {  // "F20-F31"
    const std::string r = range;
    // Relies on the fixed seven-character range form; a range written any other way would make
    // substr or stoi read the wrong digits or throw.
    const int from = std::stoi(r.substr(1, 2)), to = std::stoi(r.substr(5, 2));
    // The prefix letter comes from the start of the range only. The zero pad keeps two digits, so
    // 5 becomes "F05".
    for (int n = from; n <= to; ++n) set.insert(r.substr(0, 1) + (n < 10 ? "0" : "") + std::to_string(n));
  }
  return set;
}

// Type 0 is the full set. Type 1 adds F99, the Table Rate entry 301, and greys F09. Type 2 enables
// the same set as type 0. Type 3 keeps only a few entries and greys the billing date and the
// employee range. Type 4 enables the A/R amounts X31 to X38, while types 5 to 7 grey them and add
// X04 to X06 and X40.
TEST(FieldCatalogue, OffersEachTransactionTypeItsEntries) {
  const std::set<std::string> type0 = Codes({"F12", "F14", "F18", "F16", "F11", "F13", "F17", "F15", "F01", "F02",
                                             "F03", "F09", "F04", "F05", "F06", "F07", "F08", "F41", "F42", "F43",
                                             "F44"},
                                            {"F20-F31"});
  EXPECT_EQ(Offered(0).first, type0);
  // Type 0 greys nothing: every entry it offers is enabled.
  EXPECT_TRUE(Offered(0).second.empty());
  std::set<std::string> type1 = type0;
  type1.insert("F99");
  type1.erase("F09");
  EXPECT_EQ(Offered(1).first, type1);
  // F09 moves from enabled to disabled in type 1, matching the "transactions fees greys
  // direct/indirect" row in kLabelCases.
  EXPECT_EQ(Offered(1).second, Codes({"F09"}));
  EXPECT_EQ(Offered(2).first, type0);
  // Trust entries, type 3 in these tests, keep the actual amount and the date and description
  // fields; the billable amounts and the invoice number are Hidden, so they appear in neither set.
  EXPECT_EQ(Offered(3).first, Codes({"F12", "F01", "F03", "F09", "F04", "F05", "F06"}));
  EXPECT_EQ(Offered(3).second, Codes({"F02"}, {"F20-F31"}));
  EXPECT_EQ(Offered(4).first, Codes({"X21", "X22", "X23", "X27", "X24", "X25", "X26", "X28", "X31", "X32", "X33",
                                     "X37", "X34", "X35", "X36", "X38", "X01", "X02", "X03", "X07", "X09"}));
  // The billing type greys nothing. Its EmployeeDateDescription page is not shown, so the greyed
  // employee entries there are filtered out before this check.
  EXPECT_TRUE(Offered(4).second.empty());
  // Types 5, 6 and 7 share one catalogue of entries and differ only in label texts such as the
  // date caption, which kLabelCases covers.
  for (int type : {5, 6, 7}) {
    SCOPED_TRACE("type " + std::to_string(type));
    EXPECT_EQ(Offered(type).first, Codes({"X21", "X22", "X23", "X27", "X24", "X25", "X26", "X28", "X01", "X02",
                                          "X03", "X04", "X05", "X06", "X07", "X40"}));
    EXPECT_EQ(Offered(type).second, Codes({"X31", "X32", "X33", "X37", "X34", "X35", "X36", "X38"}));
  }
}

// ---- Places -------------------------------------------------------------------------------------------

// Every family, with each transaction type and each allocation kind.
struct Variant {
  // The family passed to Catalogue for one pass of the place tests.
  F family;
  // Transaction type 0 to 7, allocation kind 1 or 2, or -1 for families without a type.
  int type;
};
// Thirteen variants: the three families without a type, both allocation kinds and all eight
// transaction types, so the place tests see every set of family rules.
const Variant kVariants[] = {{F::Cases, -1},           {F::DocketCalendar, -1},   {F::CaseManager, -1},
                             {F::RevenueAllocation, 1}, {F::RevenueAllocation, 2}, {F::Transactions, 0},
                             {F::Transactions, 1},      {F::Transactions, 2},      {F::Transactions, 3},
                             {F::Transactions, 4},      {F::Transactions, 5},      {F::Transactions, 6},
                             {F::Transactions, 7}};

// Trace label shared by the two place tests, built from the family letter and the type number.
std::string VariantName(const Variant& v) {
  return "family " + std::string(1, store::FamilyLetter(v.family)) + " type " + std::to_string(v.type);
}

// The family rules change label texts, states and codes, never where a
// label lies: each built-in entry keeps its page, place and width.
TEST(FieldCatalogue, KeepsEveryLabelOnItsPageAtItsPlaceInEveryFamily) {
  // Loops over every variant and every row, which is 13 times 303 checks of each field.
  for (const Variant& v : kVariants) {
    const FieldCatalogue catalogue = Catalogue(v.family, v.type);
    for (const ExpectedEntry& e : kExpected) {
      SCOPED_TRACE(VariantName(v) + " entry " + std::to_string(e.index) + " " + e.caption);
      // Looked up by table index, so a reordered catalogue fails here even when the pages match.
      const CatalogueEntry& entry = catalogue.entry(e.index);
      EXPECT_EQ(entry.page, e.page);
      EXPECT_EQ(entry.labelLeft, e.left);
      EXPECT_EQ(entry.labelTop, e.top);
      EXPECT_EQ(entry.labelWidth, e.labelWidth);
      // Only CaseDescription entries are right-aligned, in every family, including the caption
      // entries at left 107, 337 and 567.
      EXPECT_EQ(entry.alignRight, e.page == CataloguePage::CaseDescription);
    }
  }
}

// The table does reuse places on one page, such as entries 188 and 219, both on Financial at 2,2.
// This test proves that each variant hides one of such a pair: type 4 hides 188 and type 1 hides
// 219, per kLabelCases.
TEST(FieldCatalogue, NoTwoLabelsShownTogetherShareAPlace) {
  for (const Variant& v : kVariants) {
    const FieldCatalogue catalogue = Catalogue(v.family, v.type);
    const std::set<CataloguePage> pages = VisiblePages(catalogue);
    // Maps a page and label place to the index that first took it, so a failure can name both
    // entries.
    std::map<std::tuple<CataloguePage, int, int>, int> taken;
    for (int i = 0; i <= catalogue.last(); ++i) {
      const CatalogueEntry& e = catalogue.entry(i);
      // Disabled entries still take part, because they keep their label on the page; only Hidden
      // entries and entries on pages that are not shown are ignored.
      if (e.state == EntryState::Hidden || !pages.count(e.page)) continue;
      const auto place = std::make_tuple(e.page, e.labelLeft, e.labelTop);
      SCOPED_TRACE(VariantName(v) + " entry " + std::to_string(i));
      // The streamed message is built only when the check fails, so reading taken[place] there
      // names the earlier entry.
      EXPECT_FALSE(taken.count(place)) << "shares its place with entry " << taken[place];
      // Recorded after the check, so the first entry at a place is compared against and the second
      // one reports the clash.
      taken[place] = i;
    }
  }
}

// ---- Case manager fields --------------------------------------------------------------------------------

TEST(FieldCatalogue, AppendsCaseManagerFieldsWithRunningCodes) {
  // The order matters: beginSection comes before appending to a section, and addSecondaryPage
  // comes before beginSection(1). New entries follow entry 302, with running codes that carry on
  // across sections.
  FieldCatalogue catalogue = Catalogue(F::CaseManager);
  // Opens section 0 so the appends below land there; sectionStarts later reports 303 as its first
  // index.
  catalogue.beginSection(0);
  // Caption: name "%-26s", file id, field code "%2s", field number "%4s", "R" flag.
  auto caption = [](const std::string& name, const std::string& file, const std::string& field, int number) {
    return common::padRight(name, 26) + file + common::padLeft(field, 2) + common::padLeft(std::to_string(number), 4) +
           " ";
  };
  // Ten fields in file 001, each with the same layout and label place; every append must report
  // success.
  for (int k = 1; k <= 10; ++k)
    ASSERT_TRUE(catalogue.appendCaseManagerField(0, caption("Field " + std::to_string(k), "001", std::to_string(k), k),
                                                 LayoutText(8, 2, 20, 'C'), LabelPlace{8, 2}));
  // Adds the page that section 1's entries go on; the lookups at 708 and 716 confirm it.
  catalogue.addSecondaryPage(1, "Parties");
  catalogue.beginSection(1);
  // The return value is not checked here; the counts below show that the entry was added.
  catalogue.appendCaseManagerField(1, caption("Party", "PAR", "1", 1), LayoutText(8, 2, 10, ' ') + " 1",
                                   LabelPlace{8, 2});
  // Eleven entries after index 302, ten in section 0 and one in section 1.
  EXPECT_EQ(catalogue.last(), 302 + 11);
  EXPECT_EQ(catalogue.code(303), "m001");
  // The running code does not stay decimal: the tenth field is "m00a", not "m010", and the next
  // one, in a new section, carries on as "m00b".
  EXPECT_EQ(catalogue.code(312), "m00a");
  EXPECT_EQ(catalogue.code(313), "m00b");
  EXPECT_EQ(catalogue.entry(313).page, CataloguePage::SecondaryCaseManager);
  // Each section start is listed in order, and the list ends with 3000 after them.
  EXPECT_EQ(catalogue.sectionStarts(), (std::vector<int>{303, 313, 3000}));
  // The key is the file id followed by the two-character field code, taken from the caption. File
  // "001" with field "10" gives "00110", which is the tenth field at 312.
  EXPECT_EQ(catalogue.findCaseManagerField("00110"), 312);
  // The field code "1" is right-aligned in two characters, so the key is "PAR 1", with the space
  // kept.
  EXPECT_EQ(catalogue.findCaseManagerField("PAR 1"), 313);
  // No field was given the code " 0", so this key finds nothing even though file 001 exists.
  EXPECT_FALSE(catalogue.findCaseManagerField("001 0").has_value());
  // Secondary pages come before Ranges and Calculated Fields, disabled.
  const auto& pages = catalogue.pages();
  ASSERT_GE(pages.size(), 3u);
  // The new page sits third from the end, ahead of the last two pages, where the test's comment
  // puts Ranges, and it is not enabled at first.
  EXPECT_EQ(pages[pages.size() - 3].page, CataloguePage::SecondaryCaseManager);
  EXPECT_FALSE(pages[pages.size() - 3].enabled);
  // Calculated stays last in the page list even after secondary pages are added.
  EXPECT_EQ(pages.back().page, CataloguePage::Calculated);
}

}  // namespace
}  // namespace vexo::designer
