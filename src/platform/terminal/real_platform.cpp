#include "platform/terminal/real_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/host/host_services.h"

namespace chato {
namespace {

volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_resized = 0;
int g_wake[2] = {-1, -1};

// A quick Esc: long enough for an escape sequence to arrive whole, even
// over SSH, short enough that the key feels immediate.
constexpr std::chrono::milliseconds kEscapeDelay{25};
// The PC's text blink: about two cycles a second.
constexpr std::chrono::milliseconds kBlinkPhase{267};

void Wake() {
  if (g_wake[1] >= 0) {
    const char c = 0;
    (void)!write(g_wake[1], &c, 1);
  }
}

void OnSignal(int sig) {
  const int saved = errno;
  if (sig == SIGINT)
    g_break = 1;
  else if (sig == SIGWINCH)
    g_resized = 1;
  else
    g_terminate = sig;
  Wake();
  errno = saved;
}

}  // namespace

void RealPlatform::InstallSignalHandlers() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

RealPlatform::RealPlatform(Terminal& terminal, Speaker& speaker, std::vector<std::string> words)
    : terminal_(terminal), speaker_(speaker), words_(std::move(words)) {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
}

RealPlatform::~RealPlatform() {
  const int flags = fcntl(STDIN_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
}

void RealPlatform::CheckTermination() {
  if (g_terminate) throw ProgramExit{128 + g_terminate};
}

bool RealPlatform::BlinkOn(SteadyClock::time_point now) const {
  const auto phase = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) / kBlinkPhase;
  return phase % 2 == 0;
}

void RealPlatform::Present(const Screen& screen) {
  CheckTermination();
  screen_ = &screen;
  shown_blink_on_ = BlinkOn(SteadyClock::now());
  terminal_.Render(screen, shown_blink_on_);
}

void RealPlatform::Beep() {
  if (!speaker_.Beep()) terminal_.Bell();
}

bool RealPlatform::BreakRequested() {
  CheckTermination();
  return g_break || break_typed_ || hung_up_;
}

void RealPlatform::ReadInput() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      if (decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), keys_)) break_typed_ = true;
      if (decoder_.Pending()) escape_since_ = SteadyClock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    hung_up_ = true;  // end of input or the terminal went away
    return;
  }
}

void RealPlatform::Wait(const SteadyClock::time_point* deadline, bool until_key) {
  for (;;) {
    CheckTermination();
    if (g_resized) {
      g_resized = 0;
      if (screen_) terminal_.Resized(*screen_, shown_blink_on_);
    }
    if (until_key && !keys_.empty()) return;
    if (hung_up_ || g_break || break_typed_) {
      if (until_key) return;  // the caller's break check ends the program
    }
    auto now = SteadyClock::now();
    if (decoder_.Pending() && now - escape_since_ >= kEscapeDelay) {
      decoder_.Timeout(keys_);
      continue;
    }
    if (screen_ && terminal_.SoftBlink() && BlinkOn(now) != shown_blink_on_ && screen_->AnyBlinking()) {
      shown_blink_on_ = BlinkOn(now);
      terminal_.Render(*screen_, shown_blink_on_);
    }
    if (deadline && now >= *deadline) return;

    // Sleep until the first of: the deadline, the escape delay, the next
    // blink phase (only with something blinking), input or a signal.
    SteadyClock::time_point wake = SteadyClock::time_point::max();
    if (deadline) wake = *deadline;
    if (decoder_.Pending()) wake = std::min(wake, escape_since_ + kEscapeDelay);
    if (screen_ && terminal_.SoftBlink() && screen_->AnyBlinking()) {
      const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
      const auto next = SteadyClock::time_point((since / kBlinkPhase + 1) * kBlinkPhase);
      wake = std::min(wake, next);
    }
    pollfd fds[2] = {{hung_up_ ? -1 : STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    timespec ts{};
    timespec* timeout = nullptr;
    if (wake != SteadyClock::time_point::max()) {
      const auto left = std::max(wake - now, SteadyClock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      ts.tv_sec = static_cast<time_t>(ns / 1000000000);
      ts.tv_nsec = static_cast<long>(ns % 1000000000);
      timeout = &ts;
    } else if (hung_up_) {
      return;
    }
    const int ready = ppoll(fds, 2, timeout, nullptr);
    if (ready < 0) continue;  // a signal: look at the flags again
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
  }
}

bool RealPlatform::KeyWaiting() {
  CheckTermination();
  if (!hung_up_) ReadInput();
  if (keys_.empty() && decoder_.Pending() && SteadyClock::now() - escape_since_ >= kEscapeDelay)
    decoder_.Timeout(keys_);
  return !keys_.empty();
}

std::uint8_t RealPlatform::ReadKey() {
  if (keys_.empty()) speaker_.Idle();
  while (keys_.empty()) {
    Wait(nullptr, true);
    if (keys_.empty() && (hung_up_ || g_break || break_typed_)) return 0;  // the break check follows
  }
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void RealPlatform::Pause(std::uint16_t ms) {
  const SteadyClock::time_point deadline = speaker_.Advance(ms);
  Wait(&deadline, false);
}

TimeOfDay RealPlatform::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  return TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                   static_cast<std::uint8_t>(local.tm_sec), static_cast<std::uint8_t>(ts.tv_nsec / 10000000)};
}

std::optional<Text<12>> RealPlatform::VolumeLabel() { return HostVolumeLabel(); }

void RealPlatform::QueryDriveSize(int drive) {
  if (HostQueryDriveSize(drive)) return;
  // On the speaker's timeline, as pauses are: the tantrum's tone lasts the
  // sum of the accesses whatever the card's clock does.
  const SteadyClock::time_point deadline = speaker_.Advance(static_cast<std::uint16_t>(kSimulatedDriveAccess.count()));
  Wait(&deadline, false);
}

Text<255> RealPlatform::ProgramArgument(int n) {
  if (n < 1 || static_cast<std::size_t>(n) > words_.size()) return {};
  return Text<255>(words_[static_cast<std::size_t>(n - 1)]);
}

Text<67> RealPlatform::CurrentDirectory() { return HostCurrentDirectory(); }

Text<255> RealPlatform::EnvironmentValue(std::string_view name) { return HostEnvironmentValue(name); }

std::string RealPlatform::RunProgram(std::string_view path, std::string_view command_line) {
  return HostRunProgram(path, command_line);
}

}  // namespace chato
