// The sound card's sessions, and the thread that opens and closes them.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio/synth.h"
#include "platform/audio/time_model.h"
#include "platform/sdl/sound_card.h"

namespace chato {

// One opening of the device, with its own queue and voice: a device that
// hangs is left behind whole, and the next opening starts clean. Closing
// it (its destructor) may block in the sound library: only the keeper's
// thread lets one go.
class Session {
 public:
  Session(SpeakerProbe* probe, int buffer);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Opens the device, paused; false where there is none.
  bool Open(std::chrono::nanoseconds latency);
  // Sets the device going, once its first sound is posted: that sound is
  // then its frame 0.
  void Go(SteadyClock::time_point now);
  bool going() const { return model_.has_value(); }
  // Tells the model what the card has done lately, and whether it has
  // stopped consuming (only once it is going).
  bool Stalled(SteadyClock::time_point now);
  CardTimeModel& model() { return *model_; }
  std::uint64_t rendered() const { return rendered_.load(std::memory_order_acquire); }
  // Silence from the next callback on, for good.
  void Silence() { silenced_.store(true, std::memory_order_release); }

  int buffer() const { return buffer_; }
  bool recording() const { return recording_; }
  EventRing ring;
  // Where the last sound posted ends: the device may rest after it.
  std::uint64_t quiet_from = 0;

 private:
  static void Callback(void* user, Uint8* stream, int bytes);

  SpeakerProbe* probe_;
  int buffer_;
  std::chrono::nanoseconds latency_{};
  double allowance_ = CardTimeModel::kDeviceAllowance;
  SDL_AudioDeviceID device_ = 0;
  // SDL's disk driver starts its file afresh at each opening: a recording
  // is kept whole by never resting it.
  bool recording_ = false;
  SquareSynth synth_;
  std::optional<CardTimeModel> model_;
  // Written by the callback, read by the program: frames rendered so far,
  // and when the callback that rendered the last of them began, under a
  // sequence count (odd while the two are being written).
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint64_t> rendered_{0};
  std::atomic<SteadyClock::time_point> rendered_at_{};
  std::atomic<bool> silenced_{false};
};

// Opens and closes the device away from the program's thread: on a sound
// server that has stopped answering, either can take a minute.
//
// Its thread, as a state diagram:
//
//   idle ──(a sound is wanted)──▶ opening ──ok──▶ ready ──(Take)──▶ the program's
//    ▲                               └──fail──▶ no device, for good
//    │
//    ├── parked: a session resting; closed once it has played out its tail,
//    │   or its time is up; handed back if a sound comes first
//    └── closing: sessions given up, closed one by one before anything else
//
//   quit (from any state): everything still held goes to closing; then done.
class Keeper {
 public:
  // The keeper with its thread running, or nullptr if no thread can be
  // made (the program then runs silent).
  static std::unique_ptr<Keeper> Start(SpeakerProbe* probe, int buffer, std::chrono::nanoseconds latency);
  ~Keeper();
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  // A session to play on: the resting one if it is still open, else a fresh
  // one (paused), waiting up to `limit` for it. nullptr if none is ready.
  std::unique_ptr<Session> Take(std::chrono::milliseconds limit);
  // The session rests: closed once it has rendered `until`, or after `limit`.
  void Park(std::unique_ptr<Session> s, std::uint64_t until, std::chrono::nanoseconds limit);
  // The session stopped consuming: closed whenever the device lets go.
  void Discard(std::unique_ptr<Session> s);
  // A fresh session that came up after the sound that wanted it was over.
  void DropReady();
  bool NoDevice();
  // Closes everything from here on (`live` too), without waiting.
  void Quit(std::unique_ptr<Session> live);
  // Waits up to `limit` for the closing; false if the device still holds
  // the keeper (the program then leaves it be: it is ending).
  bool Finished(std::chrono::milliseconds limit);
  // Leaves the thread, and whatever it holds, to the end of the process.
  void Abandon();
  // Standard error back to the user, if an opening still has it covered.
  void RestoreStderr();

 private:
  Keeper(SpeakerProbe* probe, int buffer, std::chrono::nanoseconds latency);
  void Run();
  std::unique_ptr<Session> Open();

  SpeakerProbe* probe_;
  int buffer_;
  std::chrono::nanoseconds latency_;
  std::mutex m_;
  std::condition_variable cv_;
  bool want_ = false;
  bool quit_ = false;
  bool done_ = false;
  bool no_device_ = false;
  bool initialised_ = false;  // the audio subsystem, the keeper's own
  std::unique_ptr<Session> ready_;
  std::unique_ptr<Session> parked_;
  std::uint64_t park_until_ = 0;
  SteadyClock::time_point park_limit_{};
  std::deque<std::unique_ptr<Session>> closing_;
  std::atomic<int> saved_stderr_{-1};
  std::thread thread_;
};

}  // namespace chato
