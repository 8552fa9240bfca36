/*
 * Turns a definition text into a TableDefinition and finds that text on disk. LoadTableDefinition
 * builds the path under the program's resources folder, reads the whole file and hands it to
 * ParseTableDefinition. The parser checks each line against the fields and indexes read before it,
 * and raises TableDefinitionError naming the source and the line. The lookup methods search fields
 * and indexes in the order the text gave them, so an index's position in the vector is its key
 * number.
 */
#include "vexos/store/table_definition.h"

#include <algorithm>
#include <sstream>

#include "platform/paths/files.h"
#include "platform/paths/paths.h"

namespace vexo::store {
namespace {

// Splits on any run of whitespace, so extra blanks or tabs between words do not matter; a blank or
// empty line gives no words.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// Accepts one to five decimal digits with a value above zero, so "0", "-3", "12a" and "123456" are
// refused; the five-digit limit keeps std::stoi within range.
int positiveNumber(const std::string& text, const std::string& where) {
  int value = 0;
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (value = std::stoi(text)) <= 0)
    throw TableDefinitionError(where + ": '" + text + "' is not a positive number.");
  return value;
}

}  // namespace

std::string ResourceFolder(const std::string& programFolder) {
  return platform::paths::join(programFolder, "resources");
}

std::string TableDefinitionPath(const std::string& programFolder, const std::string& name) {
  return platform::paths::join(ResourceFolder(programFolder), "tables", name + ".def");
}

const TableField* TableDefinition::field(const std::string& fieldName) const {
  for (const TableField& f : fields)
    if (f.name == fieldName) return &f;
  return nullptr;
}

const TableIndex* TableDefinition::index(const std::string& indexName) const {
  for (const TableIndex& i : indexes)
    if (i.name == indexName) return &i;
  return nullptr;
}

int TableDefinition::keyNumber(const std::string& indexName) const {
  for (std::size_t i = 0; i < indexes.size(); ++i)
    if (indexes[i].name == indexName) return static_cast<int>(i);
  return -1;
}

int TableDefinition::keyLength(const TableIndex& index) const {
  int length = 0;
  for (const std::string& segment : index.segments)
    if (const TableField* f = field(segment)) length += f->length;
  return length;
}

TableDefinition ParseTableDefinition(const std::string& text, const std::string& source) {
  TableDefinition def;
  std::istringstream in(text);
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const std::string where = source + " line " + std::to_string(lineNumber);
    const std::vector<std::string> w = words(line);
    // Only the first word is tested for "#", so a comment line may be indented.
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "table" && w.size() == 2) {
      def.name = w[1];
    } else if (w[0] == "record" && w.size() == 2) {
      def.recordLength = positiveNumber(w[1], where);
    } else if (w[0] == "field" && w.size() == 5) {
      TableField f{w[1], positiveNumber(w[2], where), positiveNumber(w[3], where)};
      if (w[4] == "autoinc") f.type = TableField::Type::AutoIncrement;
      else if (w[4] != "string")
        throw TableDefinitionError(where + ": unknown field type '" + w[4] + "'.");
      if (def.field(f.name)) throw TableDefinitionError(where + ": field " + f.name + " twice.");
      // The record line must come before any field line, because recordLength is still 0 until
      // then. In a 512-byte record, offset 509 with length 4 ends at byte 512 and passes; length 5
      // would end at 513 and fail.
      if (def.recordLength == 0 || f.offset + f.length - 1 > def.recordLength)
        throw TableDefinitionError(where + ": field " + f.name + " lies outside the record.");
      if (f.type == TableField::Type::AutoIncrement && f.length != 4)
        throw TableDefinitionError(where + ": an autoincrement field has 4 bytes.");
      def.fields.push_back(f);
    } else if (w[0] == "index" && w.size() >= 3) {
      TableIndex index{w[1], {}};
      // The options and the field names may be mixed in any order after the index name; each known
      // field becomes a segment in the order written.
      for (std::size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "duplicates") index.duplicates = true;
        else if (w[i] == "modifiable") index.modifiable = true;
        else if (!def.field(w[i]))
          throw TableDefinitionError(where + ": index " + index.name + " names the unknown field " + w[i] + ".");
        else index.segments.push_back(w[i]);
      }
      if (index.segments.empty())
        throw TableDefinitionError(where + ": index " + index.name + " has no field.");
      if (def.index(index.name)) throw TableDefinitionError(where + ": index " + index.name + " twice.");
      // An autoincrement field may be a key only as the sole segment of the very first index, so
      // key number 0 is the only key that can hold one.
      for (const std::string& segment : index.segments)
        if (def.field(segment)->type == TableField::Type::AutoIncrement &&
            (index.segments.size() > 1 || !def.indexes.empty()))
          throw TableDefinitionError(where + ": only the first index may be an autoincrement key, alone.");
      def.indexes.push_back(index);
    } else {
      throw TableDefinitionError(where + ": cannot read '" + line + "'.");
    }
  }
  // Lines may come in any order that passes the checks above; this final test catches a text that
  // lacks a table, record, field or index line.
  if (def.name.empty() || def.recordLength == 0 || def.fields.empty() || def.indexes.empty())
    throw TableDefinitionError(source + ": a table needs its name, record length, fields and indexes.");
  return def;
}

TableDefinition LoadTableDefinition(const std::string& programFolder, const std::string& name) {
  const std::string path = TableDefinitionPath(programFolder, name);
  const platform::paths::FileRead file = platform::paths::readWholeFile(path);
  if (!file.ok())
    throw TableDefinitionError("The table definition " + path + " cannot be read" +
                               (file.error.empty() ? std::string(": it is missing.") : ": " + file.error));
  TableDefinition def = ParseTableDefinition(file.bytes, path);
  // The table line must name the table that was asked for, so a file holding another table's
  // definition is refused.
  if (def.name != name)
    throw TableDefinitionError(path + ": it defines the table " + def.name + ", not " + name + ".");
  return def;
}

}  // namespace vexo::store
