#include "platform/host/host_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "console/cp850.h"

extern char** environ;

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

std::string NameToCp850(std::string_view utf8) {
  std::string s;
  for (char c : utf8) {
    // Line ends in a name are just odd characters, not lines.
    if (c == '\n' || c == '\r') {
      s.push_back('?');
      continue;
    }
    s.push_back(c);
  }
  std::string out = Utf8ToCp850(s);
  for (char& c : out)
    if (c == 7 || c == 8 || c == 10 || c == 13) c = '?';
  return out;
}

std::optional<Text<12>> HostVolumeLabel() {
  struct stat here {};
  if (stat(".", &here) != 0) return std::nullopt;
  DIR* dir = opendir("/dev/disk/by-label");
  if (!dir) return std::nullopt;
  std::optional<Text<12>> label;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/dev/disk/by-label/") + entry->d_name;
    struct stat device {};
    if (stat(path.c_str(), &device) != 0 || !S_ISBLK(device.st_mode)) continue;
    if (device.st_rdev != here.st_dev) continue;
    label = Text<12>(NameToCp850(Unescape(entry->d_name)));
    break;
  }
  closedir(dir);
  return label;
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
  return Text<67>(NameToCp850(buffer.data()));
}

Text<255> HostEnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || std::strlen(value) > Text<255>::kCapacity) return {};
  return Text<255>(value);
}

std::string HostRunProgram(std::string_view program, std::string_view command_line,
                           std::chrono::milliseconds limit) {
  if (program.empty()) return {};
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
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with default signal handling and its own process group,
  // so a break at our terminal does not reach it and we can stop it whole.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  const std::string path(program);
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return {};
  }

  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char chunk[4096];
    const ssize_t got = read(out[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = true;
      break;
    }
    // Enough for any volume label; a program that floods us is cut short.
    if (output.size() < 64 * 1024) output.append(chunk, static_cast<std::size_t>(got));
  }
  close(out[0]);
  // It may have closed its output and still run: give it until the limit.
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && ended && std::chrono::steady_clock::now() < deadline)
    usleep(5000);
  if (done == 0) {
    kill(-pid, SIGKILL);  // too slow: stopped, and what it wrote so far stands
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return Utf8ToCp850(output);
}

}  // namespace chato
