// A stand-in for what tests cannot make happen on their own, at the system
// calls of the programs under test: it is linked into test programs and put
// in front of the shipped programs the tests start (LD_PRELOAD), and does
// nothing unless one of its variables is set.
//
// VEXO_SHIM_STOP="<call>[,<call>...]:<name>[:<n>]"
//   stops the process (SIGSTOP) before the n-th (default: first) of the
//   named calls that concerns the file <name>: linkat, renameat2, renameat
//   and rename by the name they give; write, pwrite, copy_file_range, fsync
//   and ftruncate by the file open on the descriptor (a hidden
//   ".<name>.XXXXXX.staged" file counts as <name>'s). A test kills the
//   process there, or changes its folder and lets it go on.
// VEXO_SHIM_NO_UNNAMED_FILES (any value)
//   makes every open with O_TMPFILE fail with EOPNOTSUPP, as on a file
//   system that cannot make a file without a name.
// VEXO_SHIM_FULL_DISK=<folder>
//   makes write, pwrite, writev, copy_file_range and fallocate to a file in
//   <folder> (its path as the kernel shows it) fail with ENOSPC.
// VEXO_SHIM_NO_ANSWER=<folder>
//   makes stat and lstat of <folder> or a path below it never return, as on
//   a mount whose server is gone (the caller's thread blocks for good).
// VEXO_SHIM_CHANGES_SUFFIX=<suffix>
//   gives the record engine's change counters in shared memory
//   ("/vexo-record-changes-<uid>") the name "...-<suffix>": a process with
//   counters of its own, as if it ran on another machine.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// The C library's own `name`, found at the first call.
#define REAL(name)                          \
  static __typeof__(&name) real_##name;     \
  if (!real_##name) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int stops_seen;

// The path of the file open on `fd` ("" when unknown), " (deleted)" cut.
static void path_of(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, size - 1);
  if (n < 0) n = 0;
  path[n] = '\0';
  static const char deleted[] = " (deleted)";
  const size_t length = strlen(path), cut = sizeof deleted - 1;
  if (length > cut && strcmp(path + length - cut, deleted) == 0) path[length - cut] = '\0';
}

static const char* base_of(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Whether `file` (a file name) is `name`, or a hidden staging file of it.
static int names(const char* file, const char* name, size_t length) {
  if (strcmp(file, name) == 0) return 1;
  return file[0] == '.' && strncmp(file + 1, name, length) == 0 && file[1 + length] == '.' &&
         strstr(file + 1 + length, ".staged") != NULL;
}

// Stops the process when `call` on `file` is the one VEXO_SHIM_STOP names.
static void stop_if(const char* call, const char* file) {
  const char* setting = getenv("VEXO_SHIM_STOP");
  if (!setting || !file) return;
  const char* colon = strchr(setting, ':');
  if (!colon) return;
  // The call among the listed ones.
  const size_t callLength = strlen(call);
  int listed = 0;
  for (const char* at = setting; at < colon;) {
    const char* comma = memchr(at, ',', (size_t)(colon - at));
    const char* end = comma ? comma : colon;
    if ((size_t)(end - at) == callLength && strncmp(at, call, callLength) == 0) listed = 1;
    at = end + 1;
  }
  if (!listed) return;
  const char* name = colon + 1;
  const char* count = strchr(name, ':');
  const size_t nameLength = count ? (size_t)(count - name) : strlen(name);
  char wanted[NAME_MAX + 1];
  if (nameLength == 0 || nameLength > NAME_MAX) return;
  memcpy(wanted, name, nameLength);
  wanted[nameLength] = '\0';
  if (!names(base_of(file), wanted, nameLength)) return;
  const int nth = count ? atoi(count + 1) : 1;
  if (++stops_seen == nth) raise(SIGSTOP);
}

static void stop_if_fd(const char* call, int fd) {
  if (!getenv("VEXO_SHIM_STOP")) return;
  char path[PATH_MAX];
  path_of(fd, path, sizeof path);
  stop_if(call, path);
}

// True when a write to `fd` must find the disk full.
static int disk_full(int fd) {
  const char* folder = getenv("VEXO_SHIM_FULL_DISK");
  if (!folder || !*folder) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  char path[PATH_MAX];
  path_of(fd, path, sizeof path);
  const size_t length = strlen(folder);
  return strncmp(path, folder, length) == 0 && path[length] == '/' && strchr(path + length + 1, '/') == NULL;
}

static int tmpfile_refused(int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE && getenv("VEXO_SHIM_NO_UNNAMED_FILES")) {
    errno = EOPNOTSUPP;
    return 1;
  }
  return 0;
}

#define MODE_OF(flags, mode)                                          \
  do {                                                                \
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {      \
      va_list args;                                                   \
      va_start(args, flags);                                          \
      mode = va_arg(args, mode_t);                                    \
      va_end(args);                                                   \
    }                                                                 \
  } while (0)

int open(const char* path, int flags, ...) {
  REAL(open);
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if (tmpfile_refused(flags)) return -1;
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  REAL(open64);
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if (tmpfile_refused(flags)) return -1;
  return real_open64(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  REAL(openat);
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if (tmpfile_refused(flags)) return -1;
  return real_openat(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  REAL(openat64);
  mode_t mode = 0;
  MODE_OF(flags, mode);
  if (tmpfile_refused(flags)) return -1;
  return real_openat64(folder, path, flags, mode);
}

int linkat(int from, const char* old, int to, const char* name, int flags) {
  REAL(linkat);
  stop_if("linkat", name);
  return real_linkat(from, old, to, name, flags);
}

int renameat2(int from, const char* old, int to, const char* name, unsigned int flags) {
  REAL(renameat2);
  stop_if("renameat2", name);
  return real_renameat2(from, old, to, name, flags);
}

int renameat(int from, const char* old, int to, const char* name) {
  REAL(renameat);
  stop_if("renameat", name);
  return real_renameat(from, old, to, name);
}

int rename(const char* old, const char* name) {
  REAL(rename);
  stop_if("rename", name);
  return real_rename(old, name);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  REAL(write);
  stop_if_fd("write", fd);
  if (size > 0 && disk_full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_write(fd, bytes, size);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  REAL(writev);
  stop_if_fd("write", fd);
  if (count > 0 && disk_full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_writev(fd, parts, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t at) {
  REAL(pwrite);
  stop_if_fd("pwrite", fd);
  if (size > 0 && disk_full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_pwrite(fd, bytes, size, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t at) {
  REAL(pwrite64);
  stop_if_fd("pwrite", fd);
  if (size > 0 && disk_full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_pwrite64(fd, bytes, size, at);
}

ssize_t copy_file_range(int from, loff_t* fromAt, int to, loff_t* toAt, size_t size, unsigned int flags) {
  REAL(copy_file_range);
  stop_if_fd("copy_file_range", to);
  if (size > 0 && disk_full(to)) {
    errno = ENOSPC;
    return -1;
  }
  return real_copy_file_range(from, fromAt, to, toAt, size, flags);
}

int fallocate(int fd, int mode, off_t at, off_t size) {
  REAL(fallocate);
  if (disk_full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return real_fallocate(fd, mode, at, size);
}

int fsync(int fd) {
  REAL(fsync);
  stop_if_fd("fsync", fd);
  return real_fsync(fd);
}

int ftruncate(int fd, off_t size) {
  REAL(ftruncate);
  stop_if_fd("ftruncate", fd);
  return real_ftruncate(fd, size);
}

// Blocks for good when `path` lies in the folder VEXO_SHIM_NO_ANSWER names.
static void hang_if_no_answer(const char* path) {
  const char* folder = getenv("VEXO_SHIM_NO_ANSWER");
  if (!folder || !*folder || !path) return;
  const size_t length = strlen(folder);
  if (strncmp(path, folder, length) != 0 || (path[length] != '\0' && path[length] != '/')) return;
  for (;;) pause();
}

int stat(const char* path, struct stat* st) {
  REAL(stat);
  hang_if_no_answer(path);
  return real_stat(path, st);
}

int lstat(const char* path, struct stat* st) {
  REAL(lstat);
  hang_if_no_answer(path);
  return real_lstat(path, st);
}

int shm_open(const char* name, int flags, mode_t mode) {
  REAL(shm_open);
  static const char counters[] = "/vexo-record-changes-";
  const char* suffix = getenv("VEXO_SHIM_CHANGES_SUFFIX");
  char own[NAME_MAX + 1];
  if (suffix && *suffix && strncmp(name, counters, sizeof counters - 1) == 0 &&
      snprintf(own, sizeof own, "%s-%s", name, suffix) < (int)sizeof own) {
    return real_shm_open(own, flags, mode);
  }
  return real_shm_open(name, flags, mode);
}
