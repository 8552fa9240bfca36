// The office's master files: code table, employees, rate files, system
// options and statement characteristics.
#include "tools/demo-office/demo_model.h"
#include "tools/demo-office/file_out.h"

namespace demo_office {

namespace {

// First name in 15 characters, then last name in 20.
std::string FullName(const Employee& e) { return LeftAligned(e.First, 15) + LeftAligned(e.Last, 20); }

void WriteCodeTable(const std::string& folder, Summary& summary) {
  FileOut out(folder, "YTable.qf", summary);
  for (const auto& e : CodeTableEntries()) {
    out.New().Text("TableType", e.Type).Text("SubType", e.SubType).Text("Code", e.Code).Text("Description",
                                                                                             e.Description);
    out.Insert();
  }
  // Narrative codes follow the code table entries in the same file, as table type "N" with a
  // one-space subtype.
  for (const auto& n : NarrativeCodes()) {
    out.New().Text("TableType", "N").Text("SubType", " ").Text("Code", n.Code).Text("Description", n.Text);
    out.Insert();
  }
  out.Close();
}

void WriteEmployees(const std::string& folder, const Office& office, Summary& summary) {
  FileOut out(folder, "YEmpl.qf", summary);
  for (const auto& e : office.Employees) {
    out.New()
        .Text("Code", e.Code)
        .Text("Initials", e.Initials)
        .Text("FullName", FullName(e))
        .Text("DeptCode", e.Dept)
        .Text("ClassCode", e.Class)
        .Text("RateClass", e.RateClass)
        .FileDate("DateHired", DateOf(e.Hired))
        .Text("Active", "Y");
    out.Insert();
  }
  out.Close();
}

// Rates in cents of an employee's standard rate for the billing-rate codes:
// 01 the standard rate, 02 ten per cent less, 03 ten per cent more.
std::int64_t RateForCode(std::int64_t standard, const std::string& code) {
  // Integer division truncates: 12345 cents at code 02 gives 1111050 / 100 = 11110.
  if (code == "02") return standard * 90 / 100;
  if (code == "03") return standard * 110 / 100;
  // Any other code, "01" and the "+ " class among them, keeps the standard rate.
  return standard;
}

void WriteRates(const std::string& folder, const Office& office, Summary& summary) {
  {
    FileOut out(folder, "Yemrt.qf", summary);
    for (const auto& e : office.Employees) {
      // Four records per employee; "+ " falls through RateForCode to the standard rate.
      for (const char* rateClass : {"+ ", "01", "02", "03"}) {
        out.New().Text("EmpCode", e.Code).Text("RateClass", rateClass).Packed("Rate",
                                                                               RateForCode(e.RateCents, rateClass));
        out.Insert();
      }
    }
    out.Close();
  }
  FileOut out(folder, "YGrate.qf", summary);
  // Rate tables 01-03 (the case billing-rate codes): by class and by
  // department, and a few employees with rates of their own.
  const std::int64_t classRates[] = {45000, 27500, 12500, 7500};
  const char* classes[] = {"PA", "AS", "PL", "CL"};
  // Each table scales the same base rates through RateForCode: PA in table "02" is 45000 × 90 /
  // 100 = 40500.
  for (const char* table : {"01", "02", "03"}) {
    for (int i = 0; i < 4; ++i) {
      out.New().Text("RateTable", table).Text("RateKind", "G").Text("RateCode", classes[i]).Text("CodeKind", "M");
      out.Builder().Packed("Rate", RateForCode(classRates[i], table));
      out.Insert();
    }
    for (const auto& dept : CodesOfType("D")) {
      out.New().Text("RateTable", table).Text("RateKind", "G").Text("RateCode", dept).Text("CodeKind", "D");
      // Every department gets the same base of 20000, so 18000 in "02" and 22000 in "03".
      out.Builder().Packed("Rate", RateForCode(20000, table));
      out.Insert();
    }
    // At most the first three employees, 2500 cents above their standard rate; an office with
    // fewer employees writes fewer of these.
    for (std::size_t i = 0; i < office.Employees.size() && i < 3; ++i) {
      const auto& e = office.Employees[i];
      out.New().Text("RateTable", table).Text("RateKind", "G").Text("RateCode", e.Code).Text("CodeKind", "E");
      out.Builder().Packed("Rate", RateForCode(e.RateCents + 2500, table));
      out.Insert();
    }
  }
  // Rate classes with department and class rates of their own.
  for (const char* rateClass : {"P1", "A1"}) {
    for (const auto& dept : CodesOfType("D")) {
      out.New().Text("RateTable", rateClass).Text("RateKind", "R").Text("RateCode", dept).Text("CodeKind", "D");
      // The literal becomes a std::string so the comparison is by content, not by pointer.
      out.Builder().Packed("Rate", rateClass == std::string("P1") ? 40000 : 25000);
      out.Insert();
    }
  }
  out.Close();
}

void WriteSystemOptions(const std::string& folder, Summary& summary) {
  FileOut out(folder, "Sysop.qc", summary);
  out.New()
      .Text("FirmName", "DEMO LAW OFFICE")
      .Text("DateFmt", "M")
      .Text("UniqueCaseSuffix", "P")
      .Text("AltIDCap", "Y")
      .Text("MaxChar", "132")
      .Text("LabelTab1", "001")
      .Text("LabelTab2", "041")
      .Text("LabelTab3", "081")
      .Text("ExcludeZero", "N");
  out.Insert();
  out.Close();
}

void WriteStatementCharacteristics(const std::string& folder, Summary& summary) {
  FileOut out(folder, "TSC.qc", summary);
  struct Format {
    const char* Code;
    const char* Name;
    std::vector<const char*> Captions;
  };
  const std::vector<Format> formats = {
      {"###", "Default statement", {"Matter", "Responsible attorney", "Billing contact"}},
      {"STD", "Standard statement", {"Matter", "Responsible attorney", "Billing contact", "Purchase order"}},
      {"LIT",
       "Litigation statement",
       {"Matter", "Court", "Case number", "Opposing party", "Opposing counsel", "Judge", "Trial date"}},
      {"EST", "Estate statement", {"Estate of", "Personal representative", "Date of death", "Probate number"}},
  };
  static const char* kCaptionFields[20] = {"DescCap1",  "DescCap2",  "DescCap3",  "DescCap4",  "DescCap5",
                                           "DescCap6",  "DescCap7",  "DescCap8",  "DescCap9",  "DescCap10",
                                           "DescCap11", "DescCap12", "DescCap13", "DescCap14", "DescCap15",
                                           "DescCap16", "DescCap17", "DescCap18", "DescCap19", "DescCap20"};
  for (const auto& f : formats) {
    auto& record = out.New().Text("FmtCode", f.Code).Text("PageNumber", "1").Text("FmtName", f.Name);
    // Captions fill DescCap1 onward in order; the longest format here has seven, well inside the
    // twenty field names, and the unused fields are not written.
    for (std::size_t i = 0; i < f.Captions.size(); ++i) record.Text(kCaptionFields[i], f.Captions[i]);
    out.Insert();
  }
  out.Close();
}

}  // namespace

// Each writer opens, fills and closes its own file, and none reads another's output.
void WriteMasterFiles(const std::string& folder, const Office& office, Summary& summary) {
  WriteCodeTable(folder, summary);
  WriteEmployees(folder, office, summary);
  WriteRates(folder, office, summary);
  WriteSystemOptions(folder, summary);
  WriteStatementCharacteristics(folder, summary);
}

}  // namespace demo_office
