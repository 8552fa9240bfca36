// One product file being written by the demo office: its writer and a
// record builder, with the count noted in the summary when it closes.
#pragma once

#include <string>

#include "tools/demo-office/demo_office.h"
#include "tools/demo-office/product_files.h"
#include "tools/demo-office/record_builder.h"

namespace demo_office {

// Writes the records of one file; Close() commits them and notes the count
// (a FileOut left without Close(), on a failure, commits what it has).
class FileOut {
 public:
  FileOut(const std::string& folder, const char* fileName, Summary& summary)
      : m_writer(folder, DemoProductFile(fileName)),
        m_builder(*DemoProductFile(fileName).Format),
        m_summary(summary),
        m_name(fileName) {}
  RecordBuilder& New() { return m_builder.Clear(); }
  RecordBuilder& Builder() { return m_builder; }
  void Insert() { m_writer.Insert(m_builder.Bytes()); }
  void Close() {
    if (m_closed) return;
    m_writer.Close();
    m_summary.Records[m_name] = m_writer.Count();
    m_closed = true;
  }

 private:
  ProductFileWriter m_writer;
  RecordBuilder m_builder;
  Summary& m_summary;
  std::string m_name;
  bool m_closed = false;
};

}  // namespace demo_office
