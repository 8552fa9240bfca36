// Table definitions: the layout of a table the report manager opens by its
// definition resource (VEXOCASE, VEXOREV, WSNAME) - record length, named
// fields and named indexes with their key segments. They are kept as text
// files under resources/tables/ beside the programs and read at run time.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vexo::store {

// ---- Where the resources are ------------------------------------------------------
// The one rule: the resources of a program are in the folder "resources"
// beside the program file (links resolved); the build copies resources/ into
// build/bin/resources, the install links it to <prefix>/share/vexo/resources.
// Tests and tools pass the program folder they mean.
std::string ResourceFolder(const std::string& programFolder);
// The file of the table definition `name` ("VEXOCASE" gives
// <program folder>/resources/tables/VEXOCASE.def).
std::string TableDefinitionPath(const std::string& programFolder, const std::string& name);

// ---- The definition ------------------------------------------------------------------
struct TableField {
  enum class Type { String, AutoIncrement };
  std::string name;
  int offset = 1;  // first byte in the record, from 1
  int length = 0;
  Type type = Type::String;
};

struct TableIndex {
  std::string name;                   // as the table selects it ("0", "1")
  std::vector<std::string> segments;  // field names, in key order
  bool duplicates = false;
  bool modifiable = false;
};

struct TableDefinition {
  std::string name;
  int recordLength = 0;
  std::vector<TableField> fields;
  std::vector<TableIndex> indexes;  // the n-th index is key number n of the file

  // The field or index of that name (exact), or nullptr.
  const TableField* field(const std::string& fieldName) const;
  const TableIndex* index(const std::string& indexName) const;
  // The key number of the index, or -1.
  int keyNumber(const std::string& indexName) const;
  // The length of the key of an index (the sum of its segments).
  int keyLength(const TableIndex& index) const;
};

class TableDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a definition text. Lines:
//   table <name>
//   record <length>
//   field <name> <offset from 1> <length> string|autoinc
//   index <name> [duplicates] [modifiable] <field> [<field> ...]
// Blank lines and lines beginning with "#" are ignored. A definition that
// does not hold together (a field outside the record, an index on an unknown
// field, a second autoincrement field...) raises TableDefinitionError naming
// `source` and the line.
TableDefinition ParseTableDefinition(const std::string& text, const std::string& source);

// Reads and parses the definition file of `name` from the program's resources;
// raises TableDefinitionError when it is missing or not valid.
TableDefinition LoadTableDefinition(const std::string& programFolder, const std::string& name);

}  // namespace vexo::store
