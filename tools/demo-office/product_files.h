// The product files of a data folder as the demo office writes them: each
// file's record format (common/product_layouts.h) and its keys, chosen from
// how the programs read the file, and the engine calls that create and fill it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/product_layouts.h"
#include "platform/recordengine/btrieve_call.h"

namespace demo_office {

// One segment of a key: bytes Position..Position+Length-1 of the record.
struct KeyPart {
  int Position;
  int Length;
};

// A key of a product file: its segments in order. Key 0 of every product file
// is the 4-byte autoincrement number at the record's start and is not listed.
struct KeyDef {
  std::vector<KeyPart> Parts;
  bool Duplicates;
  int Length() const;
};

struct ProductFileDef {
  std::string FileName;
  const vexo::common::RecordFormat* Format;
  std::vector<KeyDef> Keys;  // keys 1, 2, ... in order
};

// Every product file the demo office writes, in the order it writes them.
const std::vector<ProductFileDef>& DemoProductFiles();
// The definition of `fileName` (exact spelling); a name that is not a product
// file raises std::out_of_range.
const ProductFileDef& DemoProductFile(const std::string& fileName);

// Key 0 of the demo office's files: the 4-byte autoincrement number at the
// record's start.
platform::recordengine::KeySegmentSpec RecordNumberKey();

// The engine's layout of the file (key 0 the autoincrement number).
platform::recordengine::FileSpec SpecOf(const ProductFileDef& def);

// Creates the file `folder`/FileName empty (replacing one that exists) and
// fills it with records inserted in one transaction. Failures raise
// std::runtime_error naming the file and the engine status.
class ProductFileWriter {
 public:
  ProductFileWriter(const std::string& folder, const ProductFileDef& def);
  ~ProductFileWriter();  // commits and closes when Close() was not called
  ProductFileWriter(const ProductFileWriter&) = delete;
  ProductFileWriter& operator=(const ProductFileWriter&) = delete;

  // Inserts one record of exactly the record length; an autoincrement number
  // of zero is assigned by the engine.
  void Insert(const std::string& record);
  void Close();
  const std::string& Path() const { return m_path; }
  long Count() const { return m_count; }

 private:
  void check(int status, const char* what) const;

  const ProductFileDef& m_def;
  std::string m_path;
  std::unique_ptr<platform::recordengine::BtrieveCall> m_file;
  std::string m_buffer;
  long m_count = 0;
  bool m_open = false;
};

}  // namespace demo_office
