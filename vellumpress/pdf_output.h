// Where a finished document goes: memory (a growing C-heap buffer that a byte
// array can take over without a copy) or a file, written beside the target
// and moved over it only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/paths/staged_file.h"

namespace vellum {

class PdfOutput {
 public:
  virtual ~PdfOutput() = default;
  void write(std::string_view bytes) {
    doWrite(bytes);
    m_position += bytes.size();
  }
  // Bytes written so far.
  std::uint64_t position() const { return m_position; }

 protected:
  virtual void doWrite(std::string_view bytes) = 0;

 private:
  std::uint64_t m_position = 0;
};

class MemoryOutput : public PdfOutput {
 public:
  MemoryOutput() = default;
  ~MemoryOutput() override;
  MemoryOutput(const MemoryOutput&) = delete;
  MemoryOutput& operator=(const MemoryOutput&) = delete;

  std::string_view bytes() const { return {m_data, m_size}; }
  // Hands over the buffer (malloc'd; the caller frees it) and its size.
  std::pair<void*, std::size_t> release();

 protected:
  void doWrite(std::string_view bytes) override;

 private:
  char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

class FileOutput : public PdfOutput {
 public:
  // Makes the staging file beside `path` (see platform::paths::StagedFile:
  // the file that replaces an existing one keeps its mode, through a link
  // the file it names is replaced). PdfError naming the file and the
  // system's reason when it cannot be made.
  explicit FileOutput(std::string path);
  ~FileOutput() override;  // removes the staging file unless committed
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // Writes out the rest and puts the file in place of `path`.
  void commit();

 protected:
  void doWrite(std::string_view bytes) override;

 private:
  std::string m_path;
  platform::paths::StagedFile m_file;
};

}  // namespace vellum
