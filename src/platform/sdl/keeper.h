// The thread that opens the sound card's sessions (card_session.h) and
// rests and closes them.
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

#include "platform/sdl/card_session.h"
#include "platform/sdl/sound_card.h"

namespace chato {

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
