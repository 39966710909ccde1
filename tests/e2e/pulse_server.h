// A private PulseAudio server with a null sink, started and stopped by a
// test or a benchmark: the sound path users run, without a sound card and
// without touching anyone's own server.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/synth.h"

namespace chato::testing {

class PulseServer {
 public:
  // The synth's own format, which every sink here plays in.
  static std::string Format() {
    return "format=float32le rate=" + std::to_string(kSampleRate) + " channels=1";
  }
  // Without rewinds: otherwise the null sink's rewind after the stream's
  // first underrun leaves SDL waiting for a request that never comes, and
  // the stream plays nothing.
  static std::string NullSink() { return "module-null-sink " + Format() + " norewinds=1"; }

  // A sink that writes what it plays, in real time, to a FIFO at `path`
  // (which it makes): a recorder of the path users run.
  static std::string PipeSink(const std::string& path) {
    return "module-pipe-sink file=" + path + " " + Format() +
           " use_system_clock_for_timing=yes sink_name=recorder";
  }

  explicit PulseServer(const std::string& sink = NullSink()) {
    char tmpl[] = "/tmp/chato-pulse-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    socket_ = dir_ + "/socket";
    const std::string home = dir_ + "/home";
    const std::string runtime = dir_ + "/run";
    const std::string log = dir_ + "/log";
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    const std::string protocol = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
    pid_ = fork();
    if (pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      unsetenv("PULSE_SERVER");
      const int null = open("/dev/null", O_RDONLY);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(null, STDIN_FILENO);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setpgid(0, 0);  // the test's Ctrl+C and signals are not for the server
      execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
             "-L", sink.c_str(), "-L", protocol.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      if (Answers()) {
        running_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~PulseServer() {
    if (pid_ > 0) {
      kill(pid_, SIGCONT);
      kill(pid_, SIGTERM);
      int status = 0;
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    if (!dir_.empty()) (void)!system(("rm -rf '" + dir_ + "'").c_str());
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool Running() const { return running_; }
  // A folder of the server's own, removed with it.
  const std::string& Dir() const { return dir_; }
  pid_t Pid() const { return pid_; }
  // What the server said, for a skip or a failure message.
  std::string Log() const {
    std::ifstream in(dir_ + "/log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The environment of a client of this server.
  std::vector<std::string> ClientEnvironment() const {
    return {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + socket_};
  }
  // Makes this process a client of the server.
  void UseInThisProcess() const {
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  }
  // A frozen server: it keeps its socket and answers nothing.
  void Freeze() const { kill(pid_, SIGSTOP); }
  void Thaw() const { kill(pid_, SIGCONT); }

 private:
  bool Answers() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
  }

  std::string dir_, socket_;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace chato::testing
