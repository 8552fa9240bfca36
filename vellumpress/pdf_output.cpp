// Memory and file outputs.
#include "vellumpress/pdf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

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

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
std::atomic<unsigned> g_tempCounter{0};

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace

FileOutput::FileOutput(std::string path) : m_path(std::move(path)) {
  if (m_path.empty()) throw PdfError("Cannot create file \"\". No file name was given.");
  // The rename at the end would put the document in place of whatever the
  // name holds: never of a folder, a named pipe or a device, nor of a file
  // its owner made read-only.
  struct stat existing;
  if (::stat(m_path.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      throw PdfError("Cannot create file \"" + m_path + "\". It is not a regular file.");
    }
    if (::faccessat(AT_FDCWD, m_path.c_str(), W_OK, AT_EACCESS) != 0) {
      const int error = errno;
      throw PdfError("Cannot create file \"" + m_path + "\". " + systemReason(error));
    }
  }
  // A temporary name in the same folder, so the final rename stays on one
  // file system; O_EXCL never reuses a file someone else made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    m_tempPath = m_path + ".~vp" + std::to_string(::getpid()) + "-" +
                 std::to_string(g_tempCounter.fetch_add(1));
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0 || errno != EEXIST) break;
  }
  if (m_fd < 0) {
    const int error = errno;
    throw PdfError("Cannot create file \"" + m_path + "\". " + systemReason(error));
  }
  m_buffer.resize(kBufferSize);
}

FileOutput::~FileOutput() {
  if (m_fd >= 0) {
    ::close(m_fd);
    ::unlink(m_tempPath.c_str());
  }
}

void FileOutput::doWrite(std::string_view bytes) {
  if (m_fd < 0) throw PdfError("Cannot write file \"" + m_path + "\": it is already closed.");
  if (bytes.size() >= m_buffer.size()) {
    flush();
    m_used = 0;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left) {
      const ssize_t n = ::write(m_fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        throw PdfError("Cannot write file \"" + m_path + "\". " + systemReason(error));
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    return;
  }
  if (bytes.size() > m_buffer.size() - m_used) flush();
  std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
  m_used += bytes.size();
}

void FileOutput::flush() {
  const char* p = m_buffer.data();
  std::size_t left = m_used;
  while (left) {
    const ssize_t n = ::write(m_fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      throw PdfError("Cannot write file \"" + m_path + "\". " + systemReason(error));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  m_used = 0;
}

void FileOutput::commit() {
  flush();
  // The report must survive a crash right after the save: data first, then the name.
  if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
    const int error = errno;
    throw PdfError("Cannot write file \"" + m_path + "\". " + systemReason(error));
  }
  const int fd = std::exchange(m_fd, -1);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(m_tempPath.c_str());
    throw PdfError("Cannot write file \"" + m_path + "\". " + systemReason(error));
  }
  if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
    const int error = errno;
    ::unlink(m_tempPath.c_str());
    throw PdfError("Cannot create file \"" + m_path + "\". " + systemReason(error));
  }
}

}  // namespace vellum
