#include "platform/sdl/keeper.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <system_error>
#include <utility>

namespace chato {
namespace {

using namespace std::chrono_literals;

// How often the keeper looks at a resting session.
constexpr auto kParkedLook = 20ms;

}  // namespace

std::unique_ptr<Keeper> Keeper::Start(SpeakerProbe* probe, int buffer, std::chrono::nanoseconds latency) {
  std::unique_ptr<Keeper> keeper(new Keeper(probe, buffer, latency));
  try {
    keeper->thread_ = std::thread([k = keeper.get()] { k->Run(); });
  } catch (const std::system_error&) {
    return nullptr;  // no thread to spare: no sound
  }
  return keeper;
}

Keeper::Keeper(SpeakerProbe* probe, int buffer, std::chrono::nanoseconds latency)
    : probe_(probe), buffer_(buffer), latency_(latency) {}

Keeper::~Keeper() {
  if (!thread_.joinable()) return;
  Quit(nullptr);
  thread_.join();
}

std::unique_ptr<Session> Keeper::Take(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_);
  if (parked_) return std::move(parked_);
  if (!ready_ && !no_device_) {
    want_ = true;
    cv_.notify_all();
    if (limit > 0ms) cv_.wait_for(lock, limit, [&] { return ready_ || no_device_; });
  }
  if (ready_) want_ = false;
  return std::move(ready_);
}

void Keeper::Park(std::unique_ptr<Session> s, std::uint64_t until, std::chrono::nanoseconds limit) {
  std::lock_guard lock(m_);
  if (parked_) closing_.push_back(std::move(parked_));
  parked_ = std::move(s);
  park_until_ = until;
  park_limit_ = SteadyClock::now() + limit;
  cv_.notify_all();
}

void Keeper::Discard(std::unique_ptr<Session> s) {
  std::lock_guard lock(m_);
  closing_.push_back(std::move(s));
  cv_.notify_all();
}

void Keeper::DropReady() {
  std::lock_guard lock(m_);
  if (ready_) closing_.push_back(std::move(ready_));
  want_ = false;
  cv_.notify_all();
}

bool Keeper::NoDevice() {
  std::lock_guard lock(m_);
  return no_device_;
}

void Keeper::Quit(std::unique_ptr<Session> live) {
  std::lock_guard lock(m_);
  if (live) closing_.push_back(std::move(live));
  quit_ = true;
  cv_.notify_all();
}

bool Keeper::Finished(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_);
  if (!cv_.wait_for(lock, limit, [&] { return done_; })) return false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  return true;
}

void Keeper::Abandon() { thread_.detach(); }

void Keeper::RestoreStderr() {
  const int saved = saved_stderr_.exchange(-1);
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
}

void Keeper::Run() {
  // Signals are the program's thread's business: this thread, and the
  // sound library's threads it starts, take none.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(m_);
  for (;;) {
    if (!closing_.empty()) {
      std::unique_ptr<Session> s = std::move(closing_.front());
      closing_.pop_front();
      lock.unlock();
      s.reset();  // may take long: the device lets go when it will
      lock.lock();
      continue;
    }
    if (quit_) {
      if (ready_) closing_.push_back(std::move(ready_));
      if (parked_) closing_.push_back(std::move(parked_));
      if (closing_.empty()) break;
      continue;
    }
    if (parked_ && (parked_->rendered() >= park_until_ || SteadyClock::now() >= park_limit_)) {
      closing_.push_back(std::move(parked_));
      continue;
    }
    if (want_ && !ready_ && !no_device_) {
      lock.unlock();
      std::unique_ptr<Session> s = Open();
      lock.lock();
      if (s) {
        ready_ = std::move(s);
      } else {
        no_device_ = true;
      }
      cv_.notify_all();
      continue;
    }
    if (parked_) {
      cv_.wait_for(lock, kParkedLook);
    } else {
      cv_.wait(lock);
    }
  }
  lock.unlock();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_TLSCleanup();  // SDL keeps per-thread state (its error text) for threads it did not start
  lock.lock();
  done_ = true;
  cv_.notify_all();
}

std::unique_ptr<Session> Keeper::Open() {
  if (!initialised_) {
    // Without this SDL takes Ctrl+C away from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "chato");
    SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
    // Sound libraries complain on standard error when there is no card;
    // that would land on the user's terminal. Nothing is said about sound.
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) {
      dup2(null, STDERR_FILENO);
      saved_stderr_.store(saved);
    } else if (saved >= 0) {
      close(saved);
    }
    if (null >= 0) close(null);
    initialised_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!initialised_) {
      RestoreStderr();
      return nullptr;
    }
  }
  auto s = std::make_unique<Session>(probe_, buffer_);
  const bool opened = s->Open(latency_);
  RestoreStderr();
  if (!opened) return nullptr;
  return s;  // still paused: it starts with what is waiting for it
}

}  // namespace chato
