/*
 * Works with TQCFileStructure directly. Descriptors are added at chosen indexes with a size, a
 * 1-based offset and a kind, and the record length grows by each size. UnpackRecord copies each
 * field's bytes from the buffer by offset. PackFields writes the values back to back in index
 * order and ignores offsets, and both calls report an error text when the bytes do not fit.
 * CloneFileStructure registers a second structure in a BtrFileTable that shares the source's
 * descriptors, and the last test reads a keyed file through the table.
 */
#include "common/qc_file_structure.h"

#include <stdexcept>

#include "common/btr_file_table.h"
#include "tests/common/btr_test_support.h"

namespace vexo::common {
namespace {

using namespace testing;

TEST(QcFileStructure, NewStructureIsEmpty) {
  TQCFileStructure s;
  EXPECT_EQ(s.GetFieldCount(), 0);
  EXPECT_EQ(s.RecordLength, 0);
  EXPECT_TRUE(s.GetBuffer().empty());
  EXPECT_EQ(s.FileNo, 0);
  EXPECT_FALSE(s.GetEof());
  EXPECT_FALSE(s.AutoUnpack);
  // A new structure has room for indexes 0 to 255: an empty index gives null, while 256, or a
  // negative current index, throws out_of_range.
  EXPECT_EQ(s.GetField(255), nullptr);
  EXPECT_THROW(s.GetField(256), std::out_of_range);
  EXPECT_THROW(s.SetCurrentIndex(-1), std::out_of_range);
}

TEST(QcFileStructure, FieldsAtSparseIndexes) {
  TQCFileStructure s;
  // The arguments are name, index, size, 1-based offset and kind, so from 'abcdefghi' A reads
  // bytes 1 to 3, B reads 4 to 5 and C reads 6 to 9.
  auto a = AddStringField(s, "A", 0, 3, 1, kKindText);
  auto b = AddStringField(s, "B", 1, 2, 4, kKindText);
  auto c = AddStringField(s, "C", 5, 4, 6, kKindRaw);
  // The count is the highest index plus one, 5 + 1 = 6, and the length is 3 + 2 + 4 = 9.
  EXPECT_EQ(s.GetFieldCount(), 6);
  EXPECT_EQ(s.GetCurrentIndex(), 5);
  EXPECT_EQ(s.RecordLength, 9);
  EXPECT_EQ(s.GetField(3), nullptr);
  EXPECT_EQ(c->Name, "C");
  EXPECT_EQ(c->Offset, 6);
  EXPECT_EQ(c->Kind, kKindRaw);
  EXPECT_EQ(c->GetRawValue(), "    ");  // made Size long
  s.AllocateBuffer();
  s.GetBuffer() = "abcdefghi";
  s.UnpackRecord();
  EXPECT_EQ(a->GetAsString(), "abc");
  EXPECT_EQ(b->GetAsString(), "de");
  EXPECT_EQ(c->GetAsString(), "fghi");
  // Lowering the current index does not lower the count.
  s.SetCurrentIndex(2);
  EXPECT_EQ(s.GetFieldCount(), 6);
}

TEST(QcFileStructure, OverlappingFieldsEachGetTheirBytes) {
  TQCFileStructure s;
  auto text = AddStringField(s, "Name", 0, 20, 1, kKindText);
  // Flag, at offset 5, lies inside Name's 20 bytes, so it reads the 'H' of 'SMITH'.
  auto flag = AddStringField(s, "Flag", 1, 1, 5, kKindRaw);
  // The sum of the sizes, more than the 20 bytes on disk.
  EXPECT_EQ(s.RecordLength, 21);
  s.AllocateBuffer();
  EXPECT_EQ(s.GetBuffer().size(), 21u);
  s.GetBuffer().replace(0, 20, "SMITH&JONES LLP     ");
  s.UnpackRecord();
  EXPECT_EQ(text->GetAsString(), "SMITH&JONES LLP     ");
  EXPECT_EQ(flag->GetAsString(), "H");
}

TEST(QcFileStructure, EachUnpackReplacesEveryValueWithItsBytes) {
  // Unpacking writes into the values' own storage: a value set to another
  // length since, or read in between, must still end up exactly its bytes.
  TQCFileStructure s;
  auto code = AddStringField(s, "Code", 0, 4, 1, kKindText);
  auto rest = AddStringField(s, "Rest", 2, 3, 5, kKindText);
  s.AllocateBuffer();
  s.GetBuffer() = "ABCDxyz";
  s.UnpackRecord();
  // first is a copy made before the value changes, so the later unpack must leave it as it was.
  const std::string first = code->GetRawValue();
  code->SetAsString("a much longer text");
  rest->SetAsString("");
  s.GetBuffer() = "WXYZ123";
  s.UnpackRecord();
  EXPECT_EQ(first, "ABCD");
  EXPECT_EQ(code->GetRawValue(), "WXYZ");
  EXPECT_EQ(rest->GetRawValue(), "123");
}

TEST(QcFileStructure, FieldOutsideTheBufferIsAClearError) {
  TQCFileStructure s;
  auto inside = AddStringField(s, "Inside", 0, 4, 1, kKindText);
  AddStringField(s, "Beyond", 1, 4, 8, kKindText);
  s.SetBufferLength(10);
  s.GetBuffer() = "0123456789";
  // Beyond needs bytes 8 to 11 but the buffer has only 10. The check happens before any value is
  // written, so Inside keeps its blank starting value.
  EXPECT_EQ(abortText([&] { s.UnpackRecord(); }),
            "The field Beyond (bytes 8 to 11) lies outside the record buffer of 10 bytes.");
  EXPECT_EQ(inside->GetRawValue(), "    ");  // nothing was changed
  TQCFileStructure zero;
  // Offset 0 is refused as well, since offsets count from 1.
  AddStringField(zero, "AtZero", 0, 2, 0, kKindText);
  zero.SetBufferLength(5);
  EXPECT_NE(abortText([&] { zero.UnpackRecord(); }), "");
}

TEST(QcFileStructure, PackFieldsEndToEnd) {
  TQCFileStructure s;
  auto a = AddStringField(s, "0", 0, 4, 1, kKindRaw);
  auto b = AddStringField(s, "1", 1, 3, 99, kKindRaw);  // the offset is not used
  auto c = AddStringField(s, "2", 3, 5, 1, kKindRaw);
  s.AllocateBuffer();
  a->SetAsString("AB");        // short: padded with blanks
  b->SetAsString("XYZW");      // long: cut to its size
  c->SetAsString("12345");
  s.PackFields();
  // Sizes 4, 3 and 5 turn the values into 'AB  ', 'XYZ' and '12345' placed end to end; empty index
  // 2 takes no room.
  EXPECT_EQ(s.GetBuffer(), "AB  XYZ12345");
  // The packed field at index 4 adds 3 bytes, so the fields need 15 in all, and -1234 is stored as
  // packed digits ending with a negative sign nibble.
  auto amount = AddPacDecField(s, "3", 4, 3, 1, 2, kKindPacked);
  amount->SetAsInt64(-1234);
  s.SetBufferLength(15);
  s.PackFields();
  EXPECT_EQ(s.GetBuffer().substr(12), std::string("\x01\x23\x4D", 3));
  // With 15 bytes of fields and a 14-byte buffer, PackFields stops with a message instead of
  // writing past the end.
  s.SetBufferLength(14);
  EXPECT_EQ(abortText([&] { s.PackFields(); }), "The fields of the record (15 bytes) do not fit its buffer of 14 bytes.");
}

TEST(QcFileStructure, DateAndPackedFieldsTakeTheirSettings) {
  TQCFileStructure s;
  FormatSettings dayFirst;
  dayFirst.shortDateFormat = "dd/MM/yyyy";
  // The yyyy in the day-first format gives the four-digit year, and dd first gives order 'D'.
  auto date = AddDateField(s, "Opened", 0, 6, 1, kKindDate, dayFirst);
  EXPECT_EQ(date->DateOrder, 'D');
  EXPECT_TRUE(date->FourDigitYear);
  auto money = AddPacDecField(s, "Balance", 1, 6, 7, 2, kKindPacked);
  EXPECT_EQ(money->Decimals, 2);
  EXPECT_EQ(money->GetMask(), "########0.00");
  // The length is the two sizes added together: 6 + 6 = 12.
  EXPECT_EQ(s.RecordLength, 12);
}

TEST(QcFileStructure, CloneSharesTheDescriptors) {
  auto clock = std::make_shared<FakeClock>();
  BtrFileTable files(fastSettings(clock));
  TQCFileStructure source;
  auto name = AddStringField(source, "Name", 0, 6, 1, kKindText);
  AddStringField(source, "Rest", 2, 4, 7, kKindText);
  source.FileNo = 101;
  source.AutoUnpack = true;
  // The clone goes into slot 102 with length 10 and the same descriptors, so unpacking the clone
  // writes into the values that the source reads.
  auto clone = CloneFileStructure(files, source, 102, 10);
  EXPECT_EQ(files.Structure(102), clone);
  EXPECT_EQ(clone->FileNo, 102);
  // The clone starts with AutoUnpack off, whatever the source had, and its count of 3 comes from
  // the source's highest index, 2.
  EXPECT_FALSE(clone->AutoUnpack);
  EXPECT_EQ(clone->GetFieldCount(), 3);
  EXPECT_EQ(clone->RecordLength, 10);
  EXPECT_EQ(clone->GetBuffer().size(), 10u);
  EXPECT_EQ(clone->GetField(0), name);
  clone->GetBuffer() = "CLONE!rest";
  clone->UnpackRecord();
  EXPECT_EQ(source.GetField(0)->GetAsString(), "CLONE!");
}

TEST(QcFileStructure, ReadsThroughTheTable) {
  ScratchDir dir;
  auto clock = std::make_shared<FakeClock>();
  BtrFileTable files(fastSettings(clock));
  const std::string path = dir.file("RUN0101.SRT");
  std::string error;
  // The file has 10-byte records keyed on the first 3 bytes, so the inserts come back in key
  // order.
  ASSERT_TRUE(files.BtrCreateFile(path, 10, {segment(255, 1, 3, true)}, false, error, 255, true)) << error;
  files.BtrOpenFile(101, path, 0);
  auto s = std::make_shared<TQCFileStructure>();
  auto key = AddStringField(*s, "0", 0, 3, 1, kKindRaw);
  auto rest = AddStringField(*s, "1", 1, 7, 4, kKindRaw);
  s->AllocateBuffer();
  s->FileNo = 101;
  files.SetStructure(101, s);
  for (const char* k : {"BBB", "AAA", "CCC"}) {
    key->SetAsString(k);
    rest->SetAsString(std::string("row ") + k);
    s->PackFields();
    files.BtrInsertText(101, s->GetBuffer());
  }
  // The inserts packed the fields into the buffer by hand; from here on, each read also unpacks
  // the record into key and rest.
  s->SetAutoUnpack(true);
  std::string order;
  for (s->GetFirst(files); !s->GetEof(); s->GetNext(files)) order += key->GetAsString() + " ";
  EXPECT_EQ(order, "AAA BBB CCC ");
  // At the end the fields still hold the last record.
  EXPECT_EQ(rest->GetAsString(), "row CCC");

  EXPECT_TRUE(s->FindRecord(files, "BBB", 0));
  EXPECT_EQ(rest->GetAsString(), "row BBB");
  s->SavePosition(files);
  // A find that fails sets Eof and reads nothing, so the values still hold the BBB record.
  EXPECT_FALSE(s->FindRecord(files, "DDD", 3));
  EXPECT_TRUE(s->GetEof());
  EXPECT_EQ(rest->GetAsString(), "row BBB");  // nothing read, nothing unpacked
  EXPECT_TRUE(s->FindRecord(files, "AAA", 0));
  // The position was saved on BBB before the failed find and the AAA find, and restoring brings
  // BBB's bytes back into the buffer.
  s->RestorePosition(files);
  EXPECT_EQ(s->GetBuffer().substr(0, 3), "BBB");
  EXPECT_EQ(key->GetAsString(), "AAA");  // restoring does not unpack
}

}  // namespace
}  // namespace vexo::common
