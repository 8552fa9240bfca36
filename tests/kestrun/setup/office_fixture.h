// A small data folder for the field and lookup tests: a client with a case,
// two employees, a few code table entries, description lines, captions, a
// fee split and a calendar entry, written through the record engine with the
// product layouts and keys.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/btr_file_table.h"
#include "common/product_structures.h"
#include "platform/recordengine/record_engine.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace kestrun::setup::testing {

// Creates a temporary data folder on construction, fills it with product files and deletes it on
// destruction. Open adds a product file to files through the layouts, and tests read structures
// back from that table.
class OfficeFixture {
 public:
  OfficeFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexo-office-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer from data();
    // a failure throws before any test uses the folder.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_folder = pattern;
    // This runs only after m_folder is set, because each Write creates its file inside that
    // folder.
    WriteAll();
  }
  ~OfficeFixture() {
    // The files are freed before the folder is removed. The error_code overload of remove_all
    // keeps a failed removal from throwing out of the destructor.
    files.FreeAllFiles();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  const std::string& Folder() const { return m_folder; }
  // Returns whether the product file opened; tests assert on it before using the file's structure.
  bool Open(int code) { return vexo::common::OpenProductFile(files, layouts, m_folder, code); }

  vexo::common::BtrFileTable files;
  vexo::common::ProductLayouts layouts;

 private:
  using Fill = std::function<void(demo_office::RecordBuilder&)>;

  // Each Fill lambda describes one record; records are inserted in the order given.
  void Write(const char* name, std::initializer_list<Fill> records) {
    const auto& def = demo_office::DemoProductFile(name);
    const platform::recordengine::WritesSyncedScope scratch(false);  // test data: no need to wait for the disk
    demo_office::ProductFileWriter writer(m_folder, def);
    demo_office::RecordBuilder builder(*def.Format);
    for (const auto& fill : records) {
      // The builder is cleared first so fields set for one record do not carry over into the next.
      builder.Clear();
      fill(builder);
      writer.Insert(builder.Bytes());
    }
    // Close runs once, after every record is inserted.
    writer.Close();
  }

  void WriteAll() {
    using R = demo_office::RecordBuilder;
    Write("YClient.qf", {[](R& r) {
            // The codes 01, IN, JRS match entries written below in YTable.qf and YEmpl.qf.
            r.Text("Code", "1001").Text("FirstName", "Ann").Text("LastName", "Baker").Text("OfficeCode", "01");
            r.Text("Type1Code", "IN").Text("Type2Code", "CO").Text("CCACode", "JRS");
          }});
    Write("YCase.qf", {[](R& r) {
                         // Case 7 carries the most fields, and its AltFmt LIT matches a caption
                         // row in TSC.qc. Case 8 sets only a message code and one attorney.
                         r.Text("ClientCode", "1001").RightText("CaseSuffix", "7").Text("AltFmt", "LIT");
                         r.Text("DescLine1", "Contract dispute").Text("RespAtty1", "JRS").Text("RespAtty2", "AMK");
                         r.Text("DeptCode", "LI").Text("Type1Code", "LT").Text("Type2Code", "XX");
                         r.Text("MsgCode", "01").Text("Status2", "R");
                       },
                       [](R& r) {
                         r.Text("ClientCode", "1001").RightText("CaseSuffix", "8").Text("MsgCode", "99");
                         r.Text("RespAtty1", "AMK");
                       }});
    Write("YEmpl.qf", {[](R& r) {
                         r.Text("Code", "JRS").Text("FullName", "John           Smith");
                         r.Text("DeptCode", "LI").Text("ClassCode", "PA");
                       },
                       [](R& r) {
                         r.Text("Code", "AMK").Text("FullName", "Alice          Kent");
                         r.Text("DeptCode", "TR").Text("ClassCode", "AS");
                       }});
    Write("YTable.qf", {
                           [](R& r) { r.Text("TableType", "O").Text("Code", "01").Text("Description", "Main Office"); },
                           [](R& r) { r.Text("TableType", "L").Text("Code", "IN").Text("Description", "Individual"); },
                           [](R& r) { r.Text("TableType", "M").Text("Code", "PA").Text("Description", "Partner"); },
                           [](R& r) { r.Text("TableType", "D").Text("Code", "LI").Text("Description", "Litigation"); },
                           [](R& r) { r.Text("TableType", "A").Text("Code", "LT").Text("Description", "Lawsuit"); },
                           [](R& r) {
                             // The description puts 110 dots before "Thank you", so text past that
                             // length can be told apart from the start.
                             r.Text("TableType", "S").Text("Code", "01").Text("Description",
                                                                              std::string(110, '.') + "Thank you");
                           },
                           [](R& r) { r.Text("TableType", "I").Text("Code", "HR").Text("Description", "Hearing"); },
                           [](R& r) { r.Text("TableType", "P").Text("Code", "CH").Text("Description", "Courthouse"); },
                       });
    Write("Cdesc.qf", {[](R& r) {
                         // Two description lines for case 7, numbered 02 and 03.
                         r.Text("ClientCode", "1001").RightText("CaseSuffix", "7").Text("LineNumber", "02");
                         r.Text("DescLine", "+TCW opposing counsel");
                       },
                       [](R& r) {
                         r.Text("ClientCode", "1001").RightText("CaseSuffix", "7").Text("LineNumber", "03");
                         r.Text("DescLine", "Second line of the description");
                       }});
    // One caption page for the format LIT and one for the format ###, each filling a different
    // caption.
    Write("TSC.qc", {[](R& r) { r.Text("FmtCode", "LIT").Text("PageNumber", "1").Text("DescCap1", "Court"); },
                     [](R& r) { r.Text("FmtCode", "###").Text("PageNumber", "1").Text("DescCap2", "Default two"); }});
    Write("FSplit.qf", {[](R& r) {
            r.Text("Dummy", "DUMMY JRS").Text("ClientCode", "1001").RightText("CaseSuffix", "7");
            // The percentages are written as packed values.
            r.Packed("FeePerCent", 333333).Packed("CostPerCent", 100000);
          }});
    Write("Cal.qf", {[](R& r) {
            r.Text("Client", "1001").Text("Case", "      7").Text("Atty", "AMK").FileDate("Date", {2024, 5, 6});
            r.Text("ItemCode1", "HR").Text("PlaceCode", "CH").Text("JoinPrefix", "00000001").Text("JoinSuffix", "    1");
          }});
  }

  std::string m_folder;
};

}  // namespace kestrun::setup::testing
