// The report manager's record-file table: the shared record-file layer with
// the manager's own operations (physical-order reads, inserts and updates of
// records that begin with a four-byte autoincrement key, buffer lengths). It
// knows no file-kind tags and no record structures: callers work on raw
// record buffers and cut fields out of them by position.
#pragma once

#include <string>
#include <vector>

#include "common/btr_file_layer.h"

namespace vexo::store {

using vexo::common::BtrKeySegment;
using vexo::common::BtrLayerSettings;
using vexo::common::TDynCharArr;

class ManagerFileTable : public vexo::common::BtrFileLayer {
 public:
  explicit ManagerFileTable(BtrLayerSettings settings = {});

  // Creates a keyed file whose key 0 is the four-byte autoincrement key
  // (there is no key-only request). The answer and errorText as the
  // processor's BtrCreateFile.
  bool BtrCreateFile(const std::string& path, int recordLength, const std::vector<BtrKeySegment>& segments,
                     bool failIfExists, std::string& errorText, std::size_t maxLength = 255);
  // Opens `path` (used unchanged) into slot n.
  void BtrOpenFile(int n, const std::string& path, int mode);
  // First / next record in physical order, no lock, no lock retry; `eof` is
  // set at the end. A locked record is reported with the read failure.
  void BtrStepFirst(int n, TDynCharArr& buffer, bool& eof);
  void BtrStepNext(int n, TDynCharArr& buffer, bool& eof);
  // Inserts four zero bytes (the engine numbers the record) followed by `text`.
  void BtrInsert(int n, const std::string& text);
  // Rewrites the current record as the first four bytes of `buffer` (its
  // autoincrement key as the last read left it) followed by `text`; a locked
  // record is retried with the lock question.
  void BtrUpdate(int n, const std::string& text, const TDynCharArr& buffer);
  // The record length of the open file (the data length of reads).
  void BtrBufferLength(int n, int& length);

  // One transaction on slot n's file: the writes between begin and end stay
  // together or not at all. Abort (and closing the slot) undoes an
  // unfinished one; abort never raises. Begin and end raise SilentAbort.
  void BtrBeginTransaction(int n);
  void BtrEndTransaction(int n);
  void BtrAbortTransaction(int n);

 private:
  // Runs a transaction operation; a failure raises `failure` + the file's name.
  void transactionStep(int n, int op, const std::string& failure);
};

}  // namespace vexo::store
