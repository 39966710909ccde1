#include "platform/sdl/sound_card.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/audio/synth.h"

namespace chato {
namespace {

using namespace std::chrono_literals;

constexpr int kDefaultBuffer = 256;  // frames: about 5 ms
// How long a sound waits for the device to come up (at start, or after a
// rest). A server slower than this is joined whenever it is ready; until
// then the speaker keeps silent time.
constexpr auto kOpenLimit = 250ms;
// How long the program's end waits for the device to close.
constexpr auto kCloseLimit = 500ms;
// A silent stretch of the timeline this long lets the device rest.
constexpr std::uint64_t kRestAfter = 1500 * kFramesPerMs;
// Played out after the last sound before the device closes: the last
// edge's ringing and most of the DC blocker's tail.
constexpr std::uint64_t kTail = 100 * kFramesPerMs;
// A pause ends this long (and half a buffer) before the callback that
// renders its last frame is due: long enough to post what follows it (a
// tone change) in time for that callback even when callbacks come a little
// early, short enough that it is heard at once; and earlier by a small
// share of the pause, for the error in the card's measured rate.
constexpr double kMarginSeconds = 0.002;
constexpr double kMarginShare = 0.002;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

int BufferFrames() {
  // Some systems need a larger buffer to play without gaps.
  if (const char* s = std::getenv("CHATO_AUDIO_BUFFER"))
    if (const auto n = ParseBufferFrames(s)) return *n;
  return kDefaultBuffer;
}

// One opening of the device, with its own queue and voice: a device that
// hangs is left behind whole, and the next opening starts clean.
struct Session {
  explicit Session(SpeakerProbe* p) : probe(p) {
    if (probe) synth.applied = probe->applied;
  }
  static void Callback(void* user, Uint8* stream, int bytes);

  // No callback for this long: the device has stopped consuming. (A sound
  // server's stream may take a few hundred ms to get going; the tone queue
  // lasts four seconds of siren.)
  std::int64_t StallNs() const {
    return std::max<std::int64_t>(1000000000, 4LL * buffer * 1000000000LL / kSampleRate);
  }
  bool Stalled(std::int64_t now_ns) const { return now_ns - rendered_at_ns.load(std::memory_order_relaxed) > StallNs(); }
  // The same, as the program sees it: only time it spent watching counts,
  // so a program that was stopped (SIGSTOP, a suspended job) does not take
  // the device's pause for its own as a stall.
  bool StalledWhileWatched(std::int64_t now_ns) {
    const std::uint64_t now_rendered = rendered.load(std::memory_order_acquire);
    if (now_rendered != watched_rendered || now_ns - watched_at > kWatchGapNs) watched_since = now_ns;
    watched_rendered = now_rendered;
    watched_at = now_ns;
    return now_ns - watched_since > StallNs();
  }
  static constexpr std::int64_t kWatchGapNs = 500000000;
  // The card's real rate as measured, so deadlines follow its clock even
  // where it drifts from the nominal 48 kHz: over the whole session once
  // there is a second of it, from the recent callbacks before.
  double FramesPerSecond() const {
    const double elapsed = static_cast<double>(rendered_at_ns.load(std::memory_order_relaxed) - started_ns) * 1e-9;
    const auto frames = static_cast<double>(rendered.load(std::memory_order_acquire));
    double rate = kSampleRate;
    if (elapsed >= 1.0 && frames > 0) {
      rate = frames / elapsed;
    } else if (const std::int64_t period = period_ns.load(std::memory_order_relaxed); period > 0) {
      rate = static_cast<double>(buffer) * 1e9 / static_cast<double>(period);
    }
    return std::clamp(rate, kSampleRate * 0.9, kSampleRate * 1.1);
  }

  SpeakerProbe* probe;
  SDL_AudioDeviceID device = 0;
  int buffer = kDefaultBuffer;
  std::int64_t started_ns = 0;
  EventRing ring;
  SquareSynth synth;
  // Written by the callback: frames rendered so far, and when.
  std::atomic<std::uint64_t> rendered{0};
  std::atomic<std::int64_t> rendered_at_ns{0};
  std::atomic<std::int64_t> period_ns{0};  // between callbacks, smoothed
  std::atomic<bool> silenced{false};
  // SDL's disk driver starts its file afresh at each opening: a recording
  // is kept whole by never resting it.
  bool recording = false;
  // The sound that asked for this opening, queued before the device
  // started: a fresh stream's second buffer can come tens of ms after its
  // first, so only a sound already waiting makes the first one.
  bool first_posted = false;
  // The program's side: its position on this device's timeline, and where
  // the last sound it posted ends.
  std::uint64_t cursor = 0;
  std::uint64_t quiet_from = 0;
  std::uint64_t watched_rendered = 0;
  std::int64_t watched_at = 0, watched_since = 0;
};

void Session::Callback(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<Session*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(sizeof(float));
  const std::uint64_t start = self->rendered.load(std::memory_order_relaxed);
  const std::int64_t began = NowNs();
  if (self->silenced.load(std::memory_order_acquire)) {
    std::fill(out, out + frames, 0.0f);
  } else {
    self->synth.Render(out, frames, start, self->ring);
  }
  if (self->probe) {
    self->probe->callback_ns += NowNs() - began;
    ++self->probe->callbacks;
    if (self->probe->applied && self->probe->applied_ns)
      self->probe->applied_ns->resize(self->probe->applied->size(), began);
  }
  // Stamped when the callback was entered: that is when the card asked for
  // these frames.
  const std::int64_t last = self->rendered_at_ns.load(std::memory_order_relaxed);
  if (start > 0 && began > last) {
    const std::int64_t period = self->period_ns.load(std::memory_order_relaxed);
    self->period_ns.store(period == 0 ? began - last : period + (began - last - period) / 8, std::memory_order_relaxed);
  }
  self->rendered_at_ns.store(began, std::memory_order_relaxed);
  self->rendered.store(start + static_cast<std::uint64_t>(frames), std::memory_order_release);
}

// Opens and closes the device away from the program's thread: on a sound
// server that has stopped answering, either can take a minute.
class Keeper {
 public:
  explicit Keeper(SpeakerProbe* probe) : probe_(probe), thread_([this] { Run(); }) {}
  ~Keeper() {
    if (thread_.joinable()) thread_.join();
  }

  // A session to play on: the resting one handed back if it is still open,
  // else a fresh one, waiting up to `limit` for it. nullptr if none is ready.
  // `first`, if any, is what a fresh one should start with.
  Session* Take(std::chrono::milliseconds limit, const ToneEvent* first) {
    std::unique_lock lock(m_);
    if (Session* s = std::exchange(parked_, nullptr)) return s;
    if (!ready_ && !no_device_) {
      want_ = true;
      if (first) first_ = *first;
      cv_.notify_all();
      if (limit > 0ms) cv_.wait_for(lock, limit, [&] { return ready_ || no_device_; });
    }
    first_.reset();  // too late for it now, or taken
    if (ready_) want_ = false;
    return std::exchange(ready_, nullptr);
  }
  // The session rests: closed once it has played up to `until`.
  void Park(Session* s, std::uint64_t until) {
    std::lock_guard lock(m_);
    if (parked_) closing_.push_back(parked_);
    parked_ = s;
    park_until_ = until;
    cv_.notify_all();
  }
  // The session stopped consuming: closed whenever the device lets go.
  void Discard(Session* s) {
    std::lock_guard lock(m_);
    closing_.push_back(s);
    cv_.notify_all();
  }
  // A session that came up after the sound that wanted it was over.
  void DropReady() {
    std::lock_guard lock(m_);
    if (ready_) closing_.push_back(std::exchange(ready_, nullptr));
    want_ = false;
    cv_.notify_all();
  }
  bool NoDevice() {
    std::lock_guard lock(m_);
    return no_device_;
  }
  // Closes everything from here on (`live` too), without waiting.
  void Quit(Session* live) {
    std::lock_guard lock(m_);
    if (live) closing_.push_back(live);
    quit_ = true;
    cv_.notify_all();
  }
  // Waits up to `limit` for the closing; false if the device still holds
  // the keeper (the program then leaves it be: it is ending).
  bool Finished(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, limit, [&] { return done_; })) return false;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    return true;
  }
  void Abandon() { thread_.detach(); }
  // Standard error back to the user, if an opening still has it covered.
  void RestoreStderr() {
    const int saved = saved_stderr_.exchange(-1);
    if (saved >= 0) {
      dup2(saved, STDERR_FILENO);
      close(saved);
    }
  }

 private:
  void Run();
  Session* Open();
  static void Close(Session* s) {
    SDL_CloseAudioDevice(s->device);
    delete s;
  }

  SpeakerProbe* probe_;
  std::mutex m_;
  std::condition_variable cv_;
  bool want_ = false;
  bool quit_ = false;
  bool done_ = false;
  bool no_device_ = false;
  bool initialised_ = false;  // the keeper's own
  std::optional<ToneEvent> first_;
  Session* ready_ = nullptr;
  Session* parked_ = nullptr;
  std::uint64_t park_until_ = 0;
  std::deque<Session*> closing_;
  std::atomic<int> saved_stderr_{-1};
  std::thread thread_;
};

void Keeper::Run() {
  // Signals are the program's thread's business: this thread, and the
  // sound library's threads it starts, take none.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(m_);
  for (;;) {
    if (!closing_.empty()) {
      Session* s = closing_.front();
      closing_.pop_front();
      lock.unlock();
      Close(s);
      lock.lock();
      continue;
    }
    if (quit_) {
      // Whatever is still open goes the way of the queue above; then done.
      for (Session* s : {std::exchange(ready_, nullptr), std::exchange(parked_, nullptr)})
        if (s) closing_.push_back(s);
      if (closing_.empty()) break;
      continue;
    }
    if (parked_ && (parked_->rendered.load(std::memory_order_acquire) >= park_until_ || parked_->Stalled(NowNs()))) {
      closing_.push_back(std::exchange(parked_, nullptr));
      continue;
    }
    if (want_ && !ready_ && !no_device_) {
      lock.unlock();
      Session* s = Open();
      lock.lock();
      if (s) {
        if (first_) s->first_posted = s->ring.Push({0, first_->hz, first_->kind});
        first_.reset();
        ready_ = s;
        SDL_PauseAudioDevice(s->device, 0);
      } else {
        no_device_ = true;
      }
      cv_.notify_all();
      continue;
    }
    if (parked_)
      cv_.wait_for(lock, 20ms);
    else
      cv_.wait(lock);
  }
  lock.unlock();
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_TLSCleanup();  // SDL keeps per-thread state (its error text) for threads it did not start
  lock.lock();
  done_ = true;
  cv_.notify_all();
}

Session* Keeper::Open() {
  if (!initialised_) {
    // Without this SDL takes Ctrl+C away from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
  auto* s = new Session(probe_);
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(BufferFrames());
  want.callback = &Session::Callback;
  want.userdata = s;
  SDL_AudioSpec have{};
  s->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  RestoreStderr();
  if (s->device == 0) {
    delete s;
    return nullptr;
  }
  s->buffer = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  s->recording = driver && std::string_view(driver) == "disk";
  s->started_ns = NowNs();
  s->rendered_at_ns = s->started_ns;
  if (probe_) {
    probe_->buffer_frames = s->buffer;
    ++probe_->openings;
  }
  return s;  // still paused: it starts with what is waiting for it
}

// The sound card's speaker. While it sounds, time in the program is the
// card's sample clock: the program's cursor runs a little ahead of
// playback and every tone change is an event at the cursor's frame. While
// it is silent, or the card has stopped answering, time is the monotonic
// clock and the device rests.
class SdlSpeaker final : public Speaker {
 public:
  explicit SdlSpeaker(SpeakerProbe* probe) : keeper_(std::make_unique<Keeper>(probe)) {}
  ~SdlSpeaker() override;
  // False where there is no sound device at all.
  bool Start();

  void ToneOn(std::uint16_t hz) override;
  void ToneOff() override;
  bool Beep() override;
  SteadyClock::time_point Advance(std::uint16_t ms) override;
  void Resync() override {
    resync_ = true;
    pacer_.Resync();
  }
  void Idle() override {
    if (live_ && tone_ == 0 && !live_->recording) Rest();
  }
  void Stop() override;
  bool Finish() override;

 private:
  // A device to sound on, its timeline restarted from now if it was not
  // playing; false where there is none (yet). `first` is what is about to
  // be posted: Post skips it if a fresh device already started with it.
  bool Join(const ToneEvent* first = nullptr);
  void Detach();
  void Rest();
  std::uint64_t Cursor();
  void Post(const ToneEvent& e);

  std::unique_ptr<Keeper> keeper_;
  Session* live_ = nullptr;
  Pacer pacer_;  // the timeline while no device plays
  bool resync_ = true;
  std::uint16_t tone_ = 0;  // what should sound, device or not
  bool waited_in_vain_ = false;
  bool stopped_ = false;
  // After a device stopped consuming: no new one before this, so a server
  // that keeps stalling is not opened again at every pause.
  std::int64_t retry_at_ns_ = 0;
};

bool SdlSpeaker::Start() {
  if (Join()) return true;
  return !keeper_->NoDevice();
}

SdlSpeaker::~SdlSpeaker() { Finish(); }

bool SdlSpeaker::Finish() {
  Stop();
  if (!keeper_) return false;
  if (keeper_->Finished(kCloseLimit)) return true;
  // The device hangs in the sound library: leave it, and the keeper with
  // it, to the end of the process rather than wait.
  keeper_->Abandon();
  (void)keeper_.release();
  return false;
}

bool SdlSpeaker::Join(const ToneEvent* first) {
  if (stopped_) return false;
  if (live_) {
    if (!live_->StalledWhileWatched(NowNs())) return true;
    Detach();
  }
  if (NowNs() < retry_at_ns_) return false;
  Session* s = keeper_->Take(waited_in_vain_ ? 0ms : kOpenLimit, first);
  waited_in_vain_ = s == nullptr;
  if (!s) return false;
  live_ = s;
  // A fresh device that started with this call's sound: its timeline begins
  // at that sound, the device's first frame.
  resync_ = !s->first_posted;
  s->quiet_from = std::max(s->quiet_from, Cursor());
  return true;
}

void SdlSpeaker::Detach() {
  keeper_->Discard(live_);
  live_ = nullptr;
  waited_in_vain_ = true;  // a server that stopped answering will not be waited for
  retry_at_ns_ = NowNs() + 2000000000LL;
  pacer_.Resync();
}

void SdlSpeaker::Rest() {
  keeper_->Park(live_, live_->quiet_from + kTail);
  live_ = nullptr;
}

std::uint64_t SdlSpeaker::Cursor() {
  Session& s = *live_;
  // After a wait for a key, or far behind playback (descheduled): start
  // again with the next callback that is not due too soon to be in time
  // for, rather than squeezing the next notes together.
  const std::uint64_t played = s.rendered.load(std::memory_order_acquire);
  // A little behind (a device that started with a burst, a short delay)
  // is caught up by the next pauses ending at once.
  const auto behind = std::max<std::uint64_t>(30 * kFramesPerMs, 4 * static_cast<std::uint64_t>(s.buffer));
  if (resync_ || played > s.cursor + behind) {
    std::uint64_t earliest = played + static_cast<std::uint64_t>(s.buffer);
    if (const std::int64_t period = s.period_ns.load(std::memory_order_relaxed); period > 0) {
      const std::int64_t due = s.rendered_at_ns.load(std::memory_order_relaxed) + period;
      const auto margin = static_cast<std::int64_t>(kMarginSeconds * 1e9) + period / 2;
      if (due - NowNs() > margin) earliest = played;
    }
    // Never backwards: events must stay in order.
    s.cursor = std::max(s.cursor, earliest);
  }
  resync_ = false;
  return s.cursor;
}

void SdlSpeaker::Post(const ToneEvent& e) {
  // What the call that joined asked for: a fresh device started with it.
  if (std::exchange(live_->first_posted, false)) return;
  // A full queue is a device that has stopped consuming: never wait on it.
  if (!live_->ring.Push(e)) Detach();
}

void SdlSpeaker::ToneOn(std::uint16_t hz) {
  tone_ = hz;
  const ToneEvent first{0, hz, ToneEvent::kTone};
  if (Join(&first)) Post({Cursor(), hz, ToneEvent::kTone});
}

void SdlSpeaker::ToneOff() {
  tone_ = 0;
  if (!live_) return;
  const std::uint64_t at = Cursor();
  live_->quiet_from = std::max(live_->quiet_from, at);
  Post({at, 0, ToneEvent::kTone});
}

bool SdlSpeaker::Beep() {
  const ToneEvent first{0, pc::kBeepHz, ToneEvent::kBeep};
  if (!Join(&first)) return false;
  // Where the beeps already posted end; the synth queues this one after them.
  const std::uint64_t at = Cursor();
  const std::uint64_t queued = live_->quiet_from > at ? live_->quiet_from + SquareSynth::kBeepGap : at;
  live_->quiet_from = queued + SquareSynth::kBeepFrames;
  Post({at, pc::kBeepHz, ToneEvent::kBeep});
  return live_ != nullptr;
}

SteadyClock::time_point SdlSpeaker::Advance(std::uint16_t ms) {
  if (live_ && live_->StalledWhileWatched(NowNs())) Detach();
  if (const ToneEvent first{0, tone_, ToneEvent::kTone}; !live_ && tone_ != 0 && Join(&first))
    Post({Cursor(), tone_, ToneEvent::kTone});
  if (!live_) {
    if (!stopped_ && tone_ == 0) keeper_->DropReady();
    return pacer_.Advance(ms);
  }
  Session& s = *live_;
  const std::uint64_t target = Cursor() + static_cast<std::uint64_t>(ms) * kFramesPerMs;
  s.cursor = target;
  const std::uint64_t played = s.rendered.load(std::memory_order_acquire);
  const double rate = s.FramesPerSecond();
  const double at = static_cast<double>(s.rendered_at_ns.load(std::memory_order_relaxed)) * 1e-9;
  SteadyClock::time_point deadline = SteadyClock::now();
  if (target > played) {
    // Callbacks come a buffer apart: the one after the last renders from
    // `played` on, and the k-th after that holds the target frame.
    const double period = static_cast<double>(s.buffer) / rate;
    const auto k = static_cast<double>((target - played) / static_cast<std::uint64_t>(s.buffer));
    const double span = (k + 1) * period;
    // Before the second callback the rate is a guess: a buffer more.
    const double guess = s.period_ns.load(std::memory_order_relaxed) == 0 ? period : 0;
    const double margin = kMarginSeconds + period / 2 + kMarginShare * span + guess;
    const double seconds = at + span - std::min(margin, span / 2);
    deadline = SteadyClock::time_point(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
  }
  if (tone_ == 0 && target >= s.quiet_from + kRestAfter && !s.recording) {
    // A long silence: the device rests, and the pauses carry on from here
    // on the monotonic clock.
    Rest();
    pacer_.StartAt(deadline);
  }
  return deadline;
}

void SdlSpeaker::Stop() {
  if (stopped_) return;
  stopped_ = true;
  if (live_) live_->silenced.store(true, std::memory_order_release);
  keeper_->Quit(std::exchange(live_, nullptr));
  keeper_->RestoreStderr();
}

}  // namespace

std::optional<int> ParseBufferFrames(const char* text) {
  // Digits only, and few enough that nothing wraps on the way.
  const std::string_view digits(text);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  if (n < kMinBufferFrames || n > kMaxBufferFrames) return std::nullopt;
  return n;
}

std::unique_ptr<Speaker> OpenSoundCard(SpeakerProbe* probe) {
  std::unique_ptr<SdlSpeaker> speaker;
  try {
    speaker = std::make_unique<SdlSpeaker>(probe);
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had (a process limit reached): no sound card either
  }
  if (!speaker->Start()) return nullptr;
  return speaker;
}

}  // namespace chato
