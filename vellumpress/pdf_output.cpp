// Memory and file outputs.
#include "vellumpress/pdf_output.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "vellumpress/pdf_doc.h"

namespace vellum {

// ---- MemoryOutput --------------------------------------------------------------

MemoryOutput::~MemoryOutput() { std::free(m_data); }

void MemoryOutput::doWrite(std::string_view bytes) {
  if (bytes.size() > m_capacity - m_size) {
    std::size_t capacity = m_capacity ? m_capacity : 65536;
    while (capacity - m_size < bytes.size()) capacity *= 2;
    auto* grown = static_cast<char*>(std::realloc(m_data, capacity));
    if (!grown) throw std::bad_alloc();
    m_data = grown;
    m_capacity = capacity;
  }
  std::memcpy(m_data + m_size, bytes.data(), bytes.size());
  m_size += bytes.size();
}

std::pair<void*, std::size_t> MemoryOutput::release() {
  // Give back the unused tail before handing the block over.
  if (m_data && m_capacity > m_size && m_size > 0) {
    if (auto* exact = static_cast<char*>(std::realloc(m_data, m_size))) m_data = exact;
  }
  std::pair<void*, std::size_t> result{m_data, m_size};
  m_data = nullptr;
  m_size = m_capacity = 0;
  return result;
}

// ---- FileOutput ----------------------------------------------------------------

FileOutput::FileOutput(std::string path) : m_path(std::move(path)) {
  if (m_path.empty()) throw PdfError("Cannot create file \"\". No file name was given.");
  // The file that takes the name's place at the end is never a folder, a
  // named pipe or a device, nor a file its owner made read-only.
  std::string error;
  if (!m_file.open(m_path, platform::paths::StagedFile::Start::Empty, error)) throw PdfError(error);
}

FileOutput::~FileOutput() = default;

void FileOutput::doWrite(std::string_view bytes) {
  std::string error;
  if (!m_file.write(bytes, error)) throw PdfError(error);
}

void FileOutput::commit() {
  // The report must survive a crash right after the save: data first, then the name.
  std::string error;
  if (!m_file.commit(error)) throw PdfError(error);
}

}  // namespace vellum
