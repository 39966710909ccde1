#include "platform/terminal/real_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "console/catalogue.h"
#include "console/cp850.h"
#include "console/pc_facts.h"
#include "platform/host/host_services.h"

namespace chato {
namespace {

volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_endings = 0;  // terminating signals (and breaks) so far
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake[2] = {-1, -1};

// A quick Esc: long enough for an escape sequence to arrive whole, even
// over SSH, short enough that the key feels immediate.
constexpr std::chrono::milliseconds kEscapeDelay{25};
// How long the command interpreter may take.
constexpr std::chrono::seconds kProgramLimit{5};
// Keys typed ahead wait for the program; past this many (a flood while it
// pauses: a stuck key, a program writing into the terminal) the newest are
// dropped. Far more than any paste: one of 100 KB arrives whole.
constexpr std::size_t kKeyQueueLimit = 1 << 20;

// Signals whose default would end the program with the terminal left raw:
// each one ends it the orderly way instead, with 128 + its number.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,  SIGVTALRM,
                                  SIGPROF, SIGPOLL, SIGPWR,  SIGXCPU, SIGXFSZ, SIGSTKFLT};

void Wake() {
  if (g_wake[1] >= 0) {
    const char c = 0;
    (void)!write(g_wake[1], &c, 1);
  }
}

void OnSignal(int sig) {
  const int saved = errno;
  if (sig == SIGINT) {
    g_break = 1;
    g_endings = g_endings + 1;
  } else if (sig == SIGWINCH) {
    g_resized = 1;
  } else if (sig == SIGTSTP) {
    g_stop = 1;
  } else if (sig == SIGCONT) {
    g_continued = 1;
  } else {
    if (!g_terminate) g_terminate = sig;
    g_endings = g_endings + 1;
  }
  Wake();
  errno = saved;
}

void Catch(int sig) {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a signal ends a blocked call at once
  sigaction(sig, &sa, nullptr);
}

void DrainWakePipe() {
  char drain[64];
  while (read(g_wake[0], drain, sizeof drain) > 0) {
  }
}

timespec Timeout(SteadyClock::duration left) {
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(left, SteadyClock::duration::zero()))
          .count();
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

bool RealPlatform::InstallSignalHandlers(std::string* error) {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without it a signal that comes just before a sleep would wait for
    // the next key.
    g_wake[0] = g_wake[1] = -1;
    if (error) {
      const std::string shortage = Shortage(errno);
      *error = shortage.empty() ? std::string("os sinais nao podem ser atendidos: ") + std::strerror(errno)
                                : shortage;
    }
    return false;
  }
  // Whatever the launcher left, read before anything here changes it: a
  // program we start gets it back.
  const StartingSignals& launcher = LauncherSignals();
  // The signals the program is run by, taken back even where the launcher
  // had them ignored (a shell's `&` ignores SIGINT): the terminal is raw,
  // so none of them comes from its keys, and without them no resize is
  // seen, no stop gives the terminal back and SIGTERM ends nothing.
  for (int sig : {SIGINT, SIGTERM, SIGWINCH, SIGTSTP, SIGCONT}) Catch(sig);
  // The rest that would end the program stay ignored where they were:
  // SIGHUP under nohup, say. A closed terminal still ends it, as its input
  // ends.
  auto catch_unless_ignored = [&](int sig) {
    if (sigismember(&launcher.ignored, sig) != 1) Catch(sig);
  };
  for (int sig : kEndingSignals) catch_unless_ignored(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_unless_ignored(sig);
  // An ignored SIGCHLD would reap the command interpreter unasked, and its
  // number could then name some other process group by the time we stop it.
  signal(SIGCHLD, SIG_DFL);
  signal(SIGPIPE, SIG_IGN);
  Terminal::CatchCrashes();
  // A mask inherited across exec would hold back every signal above: none
  // is blocked from here on (the sound thread blocks its own).
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  return true;
}

int RealPlatform::EndingSignals() { return g_endings; }

RealPlatform::RealPlatform(Terminal& terminal, Speaker& speaker, std::vector<std::string> words)
    : terminal_(terminal),
      speaker_(speaker),
      words_(std::move(words)),
      decoder_(terminal.Utf8() ? KeyDecoder::Charset::kUtf8 : KeyDecoder::Charset::kLocale) {}

RealPlatform::~RealPlatform() {
  // Ended by a break or a signal: the way out need not wait for the screen
  // the user is leaving.
  if (g_break || break_typed_ || g_terminate) terminal_.DropPendingOutput();
}

void RealPlatform::CheckTermination() {
  if (g_terminate) throw ProgramExit{128 + g_terminate};
}

bool RealPlatform::EndPending() const { return g_break || break_typed_ || hung_up_ || g_terminate; }

bool RealPlatform::BlinkOn(SteadyClock::time_point now) {
  return pc::BlinkShows(std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()));
}

void RealPlatform::Present(const Screen& screen) {
  CheckTermination();
  screen_ = &screen;
  shown_blink_on_ = BlinkOn(SteadyClock::now());
  terminal_.Render(screen, shown_blink_on_);
}

void RealPlatform::ShowSubtitles(const Catalogue& catalogue) {
  subtitles_ = &catalogue;
  terminal_.ShowCaptions();
}

// A line without an entry leaves the rows blank rather than under a
// caption that belongs to another line.
void RealPlatform::Caption(std::string_view line) {
  if (!subtitles_) return;
  const std::optional<std::string> english = subtitles_->Translate(CaptionText(line));
  terminal_.Caption(english ? Utf8ToCp850(*english) : std::string());
}

void RealPlatform::Beep() {
  if (!speaker_.Beep()) terminal_.Bell();
}

bool RealPlatform::BreakRequested() {
  CheckTermination();
  return g_break || break_typed_ || hung_up_;
}

// One read of what poll reported: the terminal's file flags are shared with
// the shell, so nothing here may depend on them being non-blocking.
void RealPlatform::ReadInput() {
  if (!KeysOurs()) return;
  char buffer[4096];
  const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    // Read and decoded even when full: a break must still be seen.
    std::deque<std::uint8_t> fresh;
    const KeyDecoder::Controls typed =
        decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), fresh);
    if (typed.brk) break_typed_ = true;
    // Ctrl+Z stops the program as the terminal's own SIGTSTP would have.
    if (typed.stop) g_stop = 1;
    if (keys_.size() < kKeyQueueLimit) keys_.insert(keys_.end(), fresh.begin(), fresh.end());
    if (decoder_.Pending()) escape_since_ = SteadyClock::now();
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n < 0 && errno == EIO && !KeysOurs()) return;  // taken from us between the look and the read
  hung_up_ = true;                                   // end of input or the terminal went away
}

// While the interpreter holds the terminal's foreground, the keys typed
// are not ours to read (a read would stop us, or fail as if the terminal
// had gone): they wait for it to end, as keys typed ahead do.
bool RealPlatform::KeysOurs() const { return !program_ || terminal_.InFront(); }

bool RealPlatform::InputReady() const {
  if (hung_up_) return false;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

namespace {

// A group no parent in the session watches over: the system refuses to
// stop it for SIGTSTP, so there is nothing to give back.
bool OrphanedGroup() {
  const pid_t parent = getppid();
  return getsid(parent) != getsid(0) || getpgid(parent) == getpgrp();
}

}  // namespace

void RealPlatform::StopHere() {
  g_stop = 0;
  if (OrphanedGroup()) return;
  terminal_.Suspend();
  // The interpreter is ours, in a group of its own: it stops with us.
  if (program_) program_->Hold(true);
  const SteadyClock::time_point stopped = SteadyClock::now();
  // Stop as asked, by the default action; our handler is back once we run.
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  Catch(SIGTSTP);
  stopped_for_ += SteadyClock::now() - stopped;
  stopped_here_ = true;
  g_continued = 1;  // the terminal is ours again, whatever SIGCONT did
}

// A SIGCONT: after our own stop, the terminal is taken again and repainted.
// One from outside may follow a stop we never heard of (SIGSTOP), or none
// at all (a stray kill -CONT, a debugger letting go, a CPU limiter): only
// where someone else set the terminal's modes meanwhile is it taken again.
void RealPlatform::RunOn() {
  g_continued = 0;
  if (program_ && stopped_here_) program_->Hold(false);
  if (std::exchange(stopped_here_, false) || terminal_.ModesTakenAway())
    terminal_.Resume(screen_, shown_blink_on_);
  // Time may have stood still for the scene: its pauses go on from now.
  speaker_.Resync();
}

void RealPlatform::HandleSignals() {
  CheckTermination();
  if (g_stop) StopHere();
  if (g_continued) RunOn();
  if (g_resized) {
    g_resized = 0;
    if (screen_) terminal_.Resized(*screen_, shown_blink_on_);
  }
}

void RealPlatform::BlinkIfDue(SteadyClock::time_point now) {
  if (!screen_ || !terminal_.SoftBlink() || !screen_->AnyBlinking() || BlinkOn(now) == shown_blink_on_)
    return;
  shown_blink_on_ = BlinkOn(now);
  terminal_.Render(*screen_, shown_blink_on_);
}

SteadyClock::time_point RealPlatform::WakeTime(SteadyClock::time_point now,
                                               const SteadyClock::time_point* deadline) const {
  SteadyClock::time_point wake = SteadyClock::time_point::max();
  if (deadline) wake = *deadline;
  if (decoder_.Pending()) wake = std::min(wake, escape_since_ + kEscapeDelay);
  if (screen_ && terminal_.SoftBlink() && screen_->AnyBlinking()) {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
    wake = std::min(wake, SteadyClock::time_point((since / pc::kBlinkPhase + 1) * pc::kBlinkPhase));
  }
  return wake;
}

bool RealPlatform::Sleep(SteadyClock::time_point now, SteadyClock::time_point wake,
                         const std::vector<int>& watch) {
  std::vector<pollfd> fds{{!hung_up_ && KeysOurs() ? STDIN_FILENO : -1, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  const bool output = terminal_.OutputPending();
  if (output) fds.push_back({terminal_.OutputFd(), POLLOUT, 0});
  for (int fd : watch) fds.push_back({fd, POLLIN, 0});
  timespec ts{};
  const timespec* timeout = nullptr;
  if (wake != SteadyClock::time_point::max()) {
    ts = Timeout(wake - now);
    timeout = &ts;
  } else if (hung_up_ && !output && watch.empty()) {
    return false;  // nothing left that could end the wait
  }
  input_idle_ = false;
  if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0) return true;  // a signal: look at the flags again
  if (fds[1].revents & POLLIN) DrainWakePipe();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
    ReadInput();
  else
    input_idle_ = true;
  if (output && fds[2].revents) terminal_.Flush();
  return true;
}

void RealPlatform::Wait(const SteadyClock::time_point* deadline, const std::function<bool()>& until,
                        const std::vector<int>& watch, SteadyClock::duration poll_every) {
  for (;;) {
    HandleSignals();
    if (until && until()) return;
    const auto now = SteadyClock::now();
    if (decoder_.Pending() && now - escape_since_ >= kEscapeDelay) {
      decoder_.Timeout(keys_);
      continue;
    }
    BlinkIfDue(now);
    if (deadline && now >= *deadline) return;
    SteadyClock::time_point wake = WakeTime(now, deadline);
    if (poll_every != SteadyClock::duration::zero()) wake = std::min(wake, now + poll_every);
    if (!Sleep(now, wake, watch)) return;
  }
}

bool RealPlatform::KeyWaiting() {
  CheckTermination();
  if (g_stop || g_continued || g_resized) HandleSignals();
  // Right after a wait that found no input, that answer stands: the siren
  // asks between every two 1 ms pauses. Asked again with no wait between,
  // poll.
  if (keys_.empty() && !std::exchange(input_idle_, false) && InputReady()) ReadInput();
  if (keys_.empty() && decoder_.Pending() && SteadyClock::now() - escape_since_ >= kEscapeDelay)
    decoder_.Timeout(keys_);
  return !keys_.empty();
}

std::uint8_t RealPlatform::ReadKey() {
  if (keys_.empty()) speaker_.Idle();
  while (keys_.empty()) {
    Wait(nullptr, [&] { return !keys_.empty() || EndPending(); });
    if (keys_.empty() && EndPending()) return 0;  // the break check follows
  }
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void RealPlatform::Pause(std::uint16_t ms) {
  const SteadyClock::time_point deadline = speaker_.Advance(ms);
  Wait(&deadline);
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
  // A machine without the drive takes about what the PC's BIOS spent
  // spinning up an empty one, so the flashes keep a pace. On the speaker's
  // timeline, as pauses are: the tantrum's tone lasts the sum of the
  // accesses whatever the card's clock does.
  const SteadyClock::time_point deadline =
      speaker_.Advance(static_cast<std::uint16_t>(pc::kDriveAccess.count()));
  Wait(&deadline);
}

Text<255> RealPlatform::ProgramArgument(int n) {
  if (n < 1 || static_cast<std::size_t>(n) > words_.size()) return {};
  return Text<255>(words_[static_cast<std::size_t>(n - 1)]);
}

Text<67> RealPlatform::CurrentDirectory() { return HostCurrentDirectory(); }

Text<255> RealPlatform::EnvironmentValue(std::string_view name) { return HostEnvironmentValue(name); }

// The interpreter runs while the program goes on waiting as in a pause:
// keys queue, and a break, a terminating signal or a closed terminal stop
// it at once. Whatever it left running is stopped with it.
std::string RealPlatform::RunProgram(std::string_view path, std::string_view command_line) {
  const bool in_front = terminal_.InFront();
  const std::unique_ptr<HostProgram> program = HostProgram::Start(path, command_line);
  if (!program) return {};
  program_ = program.get();
  struct Forget {
    HostProgram*& running;
    ~Forget() { running = nullptr; }
  } forget{program_};
  // Its time limit does not count the time we were stopped.
  const SteadyClock::time_point start = SteadyClock::now();
  const SteadyClock::duration stopped_before = stopped_for_;
  SteadyClock::time_point deadline = start + kProgramLimit;
  const SteadyClock::duration poll_every =
      program->EndVisible() ? SteadyClock::duration::zero() : SteadyClock::duration(HostProgram::kExitCheck);
  // Its output closes before it ends, or never: the descriptors to watch
  // follow what Collect found.
  std::vector<int> watch = program->Descriptors();
  Wait(
      &deadline,
      [&] {
        deadline = start + kProgramLimit + (stopped_for_ - stopped_before);
        const bool ended = program->Collect();
        watch = program->Descriptors();
        return ended || EndPending();
      },
      watch, poll_every);
  std::string output = program->Finish();
  terminal_.TakeBack(in_front);
  CheckTermination();
  return output;
}

}  // namespace chato
