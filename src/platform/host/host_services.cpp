#include "platform/host/host_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/cp850.h"
#include "console/printable.h"

namespace chato {
namespace {

// udev escapes odd bytes in link names as \xNN.
std::string Unescape(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      const std::string hex(name.substr(i + 2, 2));
      char* end = nullptr;
      const long v = std::strtol(hex.c_str(), &end, 16);
      if (end == hex.c_str() + 2) {
        out.push_back(static_cast<char>(v));
        i += 3;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

}  // namespace

void ReopenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open by now.
    const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      (void)dup2(null, fd);
      close(null);
    }
  }
}

namespace {

// The label udev found on the filesystem that holds the current directory.
std::optional<std::string> FilesystemLabel() {
  struct stat here {};
  if (stat(".", &here) != 0) return std::nullopt;
  DIR* dir = opendir("/dev/disk/by-label");
  if (!dir) return std::nullopt;
  std::optional<std::string> label;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/dev/disk/by-label/") + entry->d_name;
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISBLK(device.st_mode)) continue;
    if (device.st_rdev != here.st_dev) continue;
    label = Unescape(entry->d_name);
    break;
  }
  closedir(dir);
  return label;
}

// The machine's own name, up to its first dot.
std::string ShortHostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  const std::string_view host(name);
  return std::string(host.substr(0, host.find('.')));
}

}  // namespace

// Filesystems here seldom carry a label, so without one the computer takes
// the machine's name rather than none: an empty name reads as a fault.
std::optional<Text<12>> HostVolumeLabel() {
  std::optional<std::string> name = FilesystemLabel();
  if (!name || name->empty()) name = ShortHostName();
  if (name->empty()) return std::nullopt;
  return Text<12>(FromHost(*name, HostText::kLabel));
}

bool HostQueryDriveSize(int drive) {
  const char* path = drive == 1 ? "/dev/fd0" : drive == 2 ? "/dev/fd1" : nullptr;
  if (!path) return false;
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  // The drive exists: ask it for real. No disk, no permission: silence.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    std::uint64_t bytes = 0;
    (void)ioctl(fd, BLKGETSIZE64, &bytes);
    char sector[512];
    (void)pread(fd, sector, sizeof sector, 0);  // this is what turns the motor on
    close(fd);
  }
  return true;
}

Text<67> HostCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (!getcwd(buffer.data(), buffer.size())) return Text<67>();
  return Text<67>(FromHost(buffer.data(), HostText::kName));
}

const StartingSignals& LauncherSignals() {
  static const StartingSignals launcher = [] {
    StartingSignals read{};
    sigemptyset(&read.ignored);
    pthread_sigmask(SIG_BLOCK, nullptr, &read.mask);
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction sa {};
      if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_IGN) sigaddset(&read.ignored, sig);
    }
    return read;
  }();
  return launcher;
}

namespace {

std::mutex g_notes_lock;
std::string g_notes;
std::set<std::string, std::less<>> g_noted;

}  // namespace

std::string ShownSetting(std::string_view value) { return Printable(value, 40); }

void NoteSetting(std::string_view name, std::string_view line) {
  const std::lock_guard lock(g_notes_lock);
  if (!g_noted.emplace(name).second) return;
  g_notes += "chato: " + std::string(line) + "\n";
}

void NoteIgnoredSetting(std::string_view name, std::string_view value, std::string_view why) {
  NoteSetting(name, std::string(name) + "='" + ShownSetting(value) + "' ignorado: " + std::string(why));
}

std::string TakeIgnoredSettings() {
  const std::lock_guard lock(g_notes_lock);
  return std::exchange(g_notes, {});
}

std::optional<long> HostNumberSetting(std::string_view name, long least, long most) {
  const char* set = std::getenv(std::string(name).c_str());
  if (!set || !*set) return std::nullopt;
  // Digits only, and few enough that nothing wraps on the way: a sign, a
  // unit, a space or a hexadecimal prefix reads differently to each reader.
  const std::string_view digits(set);
  long n = -1;
  if (digits.size() <= 12 && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
  }
  if (n >= least && n <= most) return n;
  NoteIgnoredSetting(name, digits,
                     "vale um numero de " + std::to_string(least) + " a " + std::to_string(most));
  return std::nullopt;
}

Text<255> HostEnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return {};
  if (std::strlen(value) > Text<255>::kCapacity) {
    NoteIgnoredSetting(name, value, "tem mais de " + std::to_string(Text<255>::kCapacity) + " bytes");
    return {};
  }
  return Text<255>(value);
}

namespace {

// Where the child keeps its report until the exec: the first number after
// the standard three.
constexpr int kReportFd = STDERR_FILENO + 1;

// The words of a command line, split at blanks as the PC's loader did.
std::vector<std::string> SplitWords(std::string_view program, std::string_view command_line) {
  std::vector<std::string> words{std::string(program)};
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i <= command_line.size(); ++i) {
    const bool blank = i == command_line.size() || command_line[i] == ' ';
    if (!blank && start == std::string_view::npos) start = i;
    if (blank && start != std::string_view::npos) {
      words.emplace_back(command_line.substr(start, i - start));
      start = std::string_view::npos;
    }
  }
  return words;
}

// The child's side, between fork and exec: only calls a signal handler may
// make, as the sound library's threads may hold any lock. It gets the
// signals as the program's launcher gave them (ours are our own business),
// its own process group so that a break at our terminal does not reach it
// and we can stop it whole, input from /dev/null, and none of our
// descriptors, whoever opened them without close-on-exec (the sound
// library's recording file, say) or handed them down to us. Why it could
// not start goes back through `report`, which the exec closes.
[[noreturn]] void BecomeProgram(char* const* argv, int output, int report, const StartingSignals& launcher) {
  (void)setpgid(0, 0);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    struct sigaction sa {};
    sa.sa_handler = sigismember(&launcher.ignored, sig) == 1 ? SIG_IGN : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    (void)sigaction(sig, &sa, nullptr);  // the C library's own signals refuse: they are not ours to set
  }
  const int in = open("/dev/null", O_RDONLY);
  const bool ready = in >= 0 && dup2(in, STDIN_FILENO) >= 0 && dup2(output, STDOUT_FILENO) >= 0 &&
                     dup2(output, STDERR_FILENO) >= 0 &&
                     (report == kReportFd || dup3(report, kReportFd, O_CLOEXEC) >= 0);
  if (ready) {
    closefrom(kReportFd + 1);
    (void)sigprocmask(SIG_SETMASK, &launcher.mask, nullptr);
    execv(argv[0], argv);
  }
  const int why = errno;
  (void)!write(ready ? kReportFd : report, &why, sizeof why);
  _exit(127);
}

// Starts the words as a program writing into `output`; -1 when it cannot,
// as when it cannot be run at all (not there, not executable).
pid_t Spawn(std::vector<std::string>& words, int output) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const StartingSignals& launcher = LauncherSignals();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  // No handler of ours may run in the child before it has set its own.
  sigset_t all;
  sigset_t ours;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &ours);
  const pid_t pid = fork();
  if (pid == 0) BecomeProgram(argv.data(), output, report[1], launcher);
  pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  close(report[1]);
  if (pid > 0) (void)setpgid(pid, pid);  // whichever side comes first: stopping the group must find it
  // Nothing comes once it runs. A signal meanwhile (an exec held up on a
  // stuck mount) leaves it to the wait that follows, which answers it.
  int why = 0;
  const bool failed = pid > 0 && read(report[0], &why, sizeof why) == static_cast<ssize_t>(sizeof why);
  close(report[0]);
  if (!failed) return pid;
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  errno = why;
  return -1;
}

// Enough for any volume label; a program that floods us is cut short.
constexpr std::size_t kOutputLimit = std::size_t{64} * 1024;

}  // namespace

std::unique_ptr<HostProgram> HostProgram::Start(std::string_view program, std::string_view command_line) {
  if (program.empty()) return nullptr;
  std::vector<std::string> words = SplitWords(program, command_line);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return nullptr;
  const pid_t pid = Spawn(words, out[1]);
  const int why = errno;
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    errno = why;
    return nullptr;
  }
  // The read end is ours alone, so it may be non-blocking.
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  const int exit_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (exit_fd >= 0) fcntl(exit_fd, F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<HostProgram>(new HostProgram(pid, out[0], exit_fd < 0 ? -1 : exit_fd));
}

HostProgram::~HostProgram() { (void)Finish(); }

std::vector<int> HostProgram::Descriptors() const {
  std::vector<int> fds;
  if (output_fd_ >= 0) fds.push_back(output_fd_);
  if (exit_fd_ >= 0 && !ended_) fds.push_back(exit_fd_);
  return fds;
}

void HostProgram::ReadAvailable() {
  while (output_fd_ >= 0) {
    char chunk[4096];
    const ssize_t got = read(output_fd_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      close(output_fd_);
      output_fd_ = -1;
      return;
    }
    output_.append(chunk, std::min(static_cast<std::size_t>(got), kOutputLimit - output_.size()));
    if (output_.size() == kOutputLimit) {
      // Nothing more would be kept: reading on would only burn the CPU
      // until the time limit. It is done, as far as we are concerned.
      close(output_fd_);
      output_fd_ = -1;
      StopGroup();
      ended_ = true;
    }
  }
}

bool HostProgram::Collect() {
  ReadAvailable();
  if (!ended_) {
    // Seen without reaping it: its process group stays ours to stop.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      ended_ = true;
      ReadAvailable();  // what it wrote just before it ended
    }
  }
  return ended_;
}

void HostProgram::StopGroup() {
  if (reaped_) return;
  kill(-pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

void HostProgram::Hold(bool held) const {
  if (!reaped_) kill(-pid_, held ? SIGSTOP : SIGCONT);
}

std::string HostProgram::Finish() {
  StopGroup();
  for (int* fd : {&output_fd_, &exit_fd_})
    if (*fd >= 0) {
      close(*fd);
      *fd = -1;
    }
  return FromHost(output_, HostText::kLines);
}

}  // namespace chato
