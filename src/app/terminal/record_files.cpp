#include "app/terminal/record_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/printable.h"
#include "record/link.h"

namespace chato {
namespace {

bool LooksLikeALink(const std::string& s) {
  return s.find("#r=") != std::string::npos || s.starts_with("r=") || s.find("://") != std::string::npos;
}

// The most a record's text, a link around it and blanks may take.
constexpr std::size_t kMaxSourceBytes = 2 * kMaxRecordBytes;

// The file's text, or why it cannot be read (null when it can). Read in
// pieces up to the limit, whatever the file says its size is: a device or
// a pipe says nothing, and may never end.
const char* ReadRecordFile(const std::string& path, std::string& text) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "e uma pasta";
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > kMaxSourceBytes)
    return "a gravacao e grande demais";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  std::vector<char> piece(std::size_t{64} * 1024);
  const char* problem = nullptr;
  for (;;) {
    const ssize_t got = read(fd, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = std::strerror(errno);
      break;
    }
    if (got == 0) break;
    text.append(piece.data(), static_cast<std::size_t>(got));
    if (text.size() > kMaxSourceBytes) {
      problem = "a gravacao e grande demais";
      break;
    }
  }
  close(fd);
  return problem;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// All of `text`, or the errno of the write that failed (ENOSPC for a
// short write on a full disk, which sets none).
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

int ReadReplaySource(const std::string& source, std::optional<ReplaySource>& out) {
  std::string text;
  struct stat st {};
  if (LooksLikeALink(source) && stat(source.c_str(), &st) != 0) {
    text = source;
  } else if (const char* problem = ReadRecordFile(source, text)) {
    std::fprintf(stderr, "chato: nao consegui ler a gravacao '%s': %s\n", Printable(source).c_str(), problem);
    return 2;
  }
  std::uint32_t start = 0;
  std::string subtitles;
  DecodedRecord decoded = DecodeRecordLink(text, &start, &subtitles);
  if (!decoded.record) {
    std::fprintf(stderr, "chato: gravacao recusada (%s): %s\n", Printable(source).c_str(),
                 decoded.error.c_str());
    return 2;
  }
  out = ReplaySource{std::move(*decoded.record), start, std::move(subtitles)};
  return -1;
}

RecordFile::~RecordFile() {
  if (lock_fd_ < 0) return;
  // The lock file goes while still held, so no other run takes a lock on
  // a name about to vanish.
  unlink(lock_path_.c_str());
  close(lock_fd_);
}

int RecordFile::Claim(const std::string& path) {
  auto refuse = [&path](const char* why) {
    std::fprintf(stderr, "chato: nao consigo gravar em '%s': %s\n", Printable(path).c_str(), why);
    return 2;
  };
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refuse("e uma pasta");
    if (!S_ISREG(st.st_mode)) return refuse("nao e um arquivo comum");
    if (access(path.c_str(), W_OK) != 0) return refuse(std::strerror(errno));
  } else if (errno != ENOENT) {
    return refuse(std::strerror(errno));
  }
  const std::string folder = Folder(path);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
  // One run records into a file at a time: two would each replace the
  // other's record. The lock is on a file of its own beside it, since the
  // record's own file is replaced at every save.
  lock_path_ = folder + "/." + Name(path) + ".lock";
  for (;;) {
    lock_fd_ = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd_ < 0) return refuse(std::strerror(errno));
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      const int why = errno;
      close(lock_fd_);
      lock_fd_ = -1;
      if (why == EWOULDBLOCK) {
        std::fprintf(stderr, "chato: outro chato ja esta gravando em '%s'\n", Printable(path).c_str());
        return 2;
      }
      return refuse(std::strerror(why));
    }
    // The lock counts only if its file is still the one by that name (a
    // run ending removes it).
    struct stat held {};
    struct stat named {};
    if (fstat(lock_fd_, &held) == 0 && stat(lock_path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      break;
    close(lock_fd_);
    lock_fd_ = -1;
  }
  path_ = path;
  return -1;
}

void RecordFile::Save(const RecordWriter& writer) {
  if (lock_fd_ < 0 || !write_error_.empty()) return;
  const std::string text = RecordText(writer.Bytes()) + "\n";
  std::string temp = Folder(path_) + "/." + Name(path_) + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  int why = fd < 0 ? errno : 0;
  if (fd >= 0) {
    why = WriteAll(fd, text);
    if (why == 0 && fchmod(fd, 0644) != 0) why = errno;
    if (why == 0 && fsync(fd) != 0) why = errno;
    if (close(fd) != 0 && why == 0) why = errno;
    if (why == 0 && rename(temp.c_str(), path_.c_str()) != 0) why = errno;
    if (why != 0) unlink(temp.c_str());
  }
  if (why != 0)
    write_error_ =
        "a gravacao em '" + Printable(path_) + "' parou, e guarda a conversa ate ali: " + std::strerror(why);
}

}  // namespace chato
