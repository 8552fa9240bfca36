// Where a finished document goes: memory (a growing C-heap buffer that a byte
// array can take over without a copy) or a file, written beside the target
// under a temporary name and moved over it only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // Creates the temporary file beside `path`. PdfError naming the file and
  // the system's reason when it cannot be created.
  explicit FileOutput(std::string path);
  ~FileOutput() override;  // removes the temporary file unless committed
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // Writes out the rest and puts the file in place of `path`.
  void commit();

 protected:
  void doWrite(std::string_view bytes) override;

 private:
  void flush();
  std::string m_path;
  std::string m_tempPath;
  int m_fd = -1;
  std::vector<char> m_buffer;
  std::size_t m_used = 0;
};

}  // namespace vellum
