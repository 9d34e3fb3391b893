#include "common/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
// windows.h first.
#include <io.h>
#else
#include <unistd.h>
#endif

namespace common {

namespace {

#if defined(_WIN32)
constexpr int kReadFlags = _O_RDONLY | _O_BINARY;
constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
int Open(const std::string& path, int flags) {
  return _open(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}
int ReadSome(int fd, char* into, std::size_t size) { return _read(fd, into, unsigned(size)); }
int WriteSome(int fd, const char* from, std::size_t size) {
  return _write(fd, from, unsigned(size));
}
int Close(int fd) { return _close(fd); }
bool IsFolder(int fd) {
  struct _stat info;
  return _fstat(fd, &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}
bool IsFolder(const std::string& path) {
  struct _stat info;
  return _stat(path.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR) != 0;
}
#else
constexpr int kReadFlags = O_RDONLY | O_LARGEFILE;
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_LARGEFILE;
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_LARGEFILE;
int Open(const std::string& path, int flags) { return open(path.c_str(), flags, 0666); }
ssize_t ReadSome(int fd, char* into, std::size_t size) { return read(fd, into, size); }
ssize_t WriteSome(int fd, const char* from, std::size_t size) { return write(fd, from, size); }
int Close(int fd) { return close(fd); }
bool IsFolder(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

bool ReadAll(int fd, std::string* text, std::string* reason) {
  if (IsFolder(fd)) {
    *reason = FileReason(EISDIR);
    return false;
  }
  text->clear();
  char block[64 * 1024];
  for (;;) {
    auto got = ReadSome(fd, block, sizeof block);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      *reason = FileReason(errno);
      return false;
    }
    text->append(block, std::size_t(got));
  }
}

bool WriteAll(int fd, const std::string& text, std::string* reason, int* error = nullptr) {
  const char* from = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    auto written = WriteSome(fd, from, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      int number = written < 0 ? errno : ENOSPC;
      *reason = FileReason(number);
      if (error != nullptr) *error = number;
      return false;
    }
    from += written;
    left -= std::size_t(written);
  }
  return true;
}

}  // namespace

std::string FileReason(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return "no such file";
    case EACCES:
    case EPERM:
      return "permission denied";
#if defined(ELOOP)
    case ELOOP:
      return "a loop of links";
#endif
    case ENOSPC:
      return "no space left on the device";
#if defined(EDQUOT)
    case EDQUOT:
      return "the disk quota is full";
#endif
    case EFBIG:
      return "the file is larger than this process may write";
    case EISDIR:
      return "is a folder";
    case ENOTDIR:
      return "a part of the path is not a folder";
    case EROFS:
      return "the file system is read-only";
    case ENAMETOOLONG:
      return "the name is too long";
  }
  std::string text = std::strerror(errnoValue);
  if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* reason) {
  // Windows opens no folder: it says "permission denied" for one.
  if (IsFolder(path)) {
    *reason = FileReason(EISDIR);
    return false;
  }
  int fd = Open(path, kReadFlags);
  if (fd < 0) {
    *reason = FileReason(errno);
    return false;
  }
  bool ok = ReadAll(fd, text, reason);
  Close(fd);
  return ok;
}

bool ReadStandardInput(std::string* text, std::string* reason) {
#if defined(_WIN32)
  int mode = _setmode(0, _O_BINARY);
  bool ok = ReadAll(0, text, reason);
  if (mode != -1) _setmode(0, mode);
  return ok;
#else
  return ReadAll(0, text, reason);
#endif
}

bool IsNoSpace(int errnoValue) {
#if defined(EDQUOT)
  if (errnoValue == EDQUOT) return true;
#endif
  return errnoValue == ENOSPC || errnoValue == EFBIG;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* reason,
                    int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  *error = 0;
  if (IsFolder(path)) {
    *error = EISDIR;
    *reason = FileReason(EISDIR);
    return false;
  }
  int fd = Open(path, kWriteFlags);
  if (fd < 0) {
    *error = errno;
    *reason = FileReason(errno);
    return false;
  }
  bool ok = WriteAll(fd, text, reason, error);
  if (Close(fd) != 0 && ok) {
    *error = errno;
    *reason = FileReason(errno);
    ok = false;
  }
  return ok;
}

bool CreateNewFile(const std::string& path, std::string* reason, int* error) {
  int fd = Open(path, kCreateFlags);
  if (fd < 0) {
    *error = errno;
    *reason = FileReason(errno);
    return false;
  }
  Close(fd);
  return true;
}

bool WriteStandardOutput(const std::string& text, std::string* reason) {
  std::fflush(stdout);
#if defined(_WIN32)
  int mode = _setmode(1, _O_BINARY);
  bool ok = WriteAll(1, text, reason);
  if (mode != -1) _setmode(1, mode);
  return ok;
#else
  return WriteAll(1, text, reason);
#endif
}

bool StampOf(const std::string& path, FileStamp* stamp) {
#if defined(_WIN32)
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  stamp->size = (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp->changed = std::int64_t((std::uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
#else
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  stamp->size = std::uint64_t(info.st_size);
  stamp->changed = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
  return true;
}

}  // namespace common
