// The sound card's time model on simulated cards: callbacks late, early or
// missing, a clock off, a program that sleeps too long. Every tone change
// must be posted before the callback that renders its frame begins.
#include "platform/audio/time_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/rest_policy.h"

namespace chato::testing {
namespace {

using namespace std::chrono_literals;
using Model = CardTimeModel;
using TimePoint = Model::TimePoint;
using Duration = Model::Duration;

constexpr TimePoint kStart = TimePoint(100s);

// A card as a schedule: when each callback begins.
struct Card {
  int buffer = 240;
  double rate = kSampleRate;
  Duration burst = 0ms;  // taken at once at the start (a sound server filling up)
  Duration late = 0ms;   // callbacks up to this late, unevenly
  Duration stall_after = Duration::max();
  std::vector<TimePoint> begins = {};

  void Schedule(Duration length) {
    const double burst_frames = std::chrono::duration<double>(burst).count() * rate;
    std::uint32_t noise = 12345;
    const TimePoint start = kStart + 100us;  // set going once its first sound is posted
    TimePoint last = start;
    for (std::size_t k = 0;; ++k) {
      const double due_s = (static_cast<double>(k) * buffer - burst_frames) / rate;
      TimePoint at =
          start + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::max(due_s, 0.0)));
      noise = noise * 1103515245u + 12345u;
      if (late > 0ms) at += late * static_cast<long>((noise >> 16) % 1000) / 1000;
      at = std::max(at, last);  // one thread: never before the one before
      if (at - kStart > length || at - kStart > stall_after) break;
      begins.push_back(at);
      last = at;
    }
  }
  // The last callback begun by `now`: its end and when it began.
  void Show(Model& model, TimePoint now) const {
    const auto it = std::upper_bound(begins.begin(), begins.end(), now);
    if (it == begins.begin()) return;
    const auto k = static_cast<std::uint64_t>(it - begins.begin());
    model.Rendered(k * static_cast<std::uint64_t>(buffer), *(it - 1));
  }
  TimePoint BeginOf(std::uint64_t frame) const {
    return begins.at(frame / static_cast<std::uint64_t>(buffer));
  }
};

struct Step {
  std::uint16_t ms;
};

struct Outcome {
  int exact = 0, late = 0;
  int first_late = -1;
  std::vector<std::uint64_t> frames;
  Duration worst_ahead = 0ms;  // from a tone change's post to its frame leaving the program
};

// The program: a tone change, then its pause, slept until the deadline and
// woken `wake(i)` after it.
template <typename Wake>
Outcome Play(const Card& card, Duration assumed_latency, const std::vector<int>& pauses, Wake wake,
             double allowance = Model::kSleepingDriverAllowance) {
  Model model(card.buffer, assumed_latency, kStart, allowance);
  Outcome o;
  TimePoint now = kStart;
  for (std::size_t i = 0; i < pauses.size(); ++i) {
    card.Show(model, now);
    const std::uint64_t frame = model.Position(now);
    o.frames.push_back(frame);
    const TimePoint begins = card.BeginOf(frame);
    (begins > now ? o.exact : o.late) += 1;
    if (begins <= now && o.first_late < 0) o.first_late = static_cast<int>(i);
    const auto within = std::chrono::duration<double>(static_cast<double>(frame % card.buffer) / card.rate);
    o.worst_ahead = std::max(o.worst_ahead, begins - now + std::chrono::duration_cast<Duration>(within));
    const TimePoint deadline = model.Advance(now, std::chrono::milliseconds(pauses[i]));
    // Only a program that slept wakes late.
    now = deadline > now ? deadline + wake(i) : now;
  }
  return o;
}

// The opening chime, the siren's 1 ms steps and a warble, many times over.
std::vector<int> Script() {
  std::vector<int> pauses;
  for (int round = 0; round < 6; ++round) {
    for (int ms : {300, 100, 100, 200}) pauses.push_back(ms);
    for (int i = 0; i < 200; ++i) pauses.push_back(1);
    for (int i = 0; i < 30; ++i) pauses.push_back(45);
    pauses.push_back(1500);
  }
  return pauses;
}

struct ScheduleCase {
  const char* name;
  Card card;
  Duration wake_late;  // the program's wake-ups, up to this late
  double allowance = Model::kDeviceAllowance;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class Schedules : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedules, EveryToneChangeLandsOnItsFrameAndTheScreenStaysClose) {
  ScheduleCase c = GetParam();
  c.card.Schedule(60s);
  const std::vector<int> pauses = Script();
  std::uint32_t noise = 99;
  // One wake-up in ten comes late, by up to wake_late.
  const Outcome o = Play(
      c.card, c.card.burst + 5ms, pauses,
      [&](std::size_t i) {
        noise = noise * 1103515245u + 12345u;
        return i % 10 == 9 ? c.wake_late * static_cast<long>((noise >> 16) % 1000) / 1000 : Duration(50us);
      },
      c.allowance);
  EXPECT_EQ(o.late, 0) << o.exact << " on time, the first late: " << o.first_late;
  for (std::size_t i = 1; i < o.frames.size(); ++i)
    ASSERT_EQ(o.frames[i] - o.frames[i - 1], static_cast<std::uint64_t>(pauses[i - 1]) * 48) << i;
  // Ahead of what leaves the program by one display frame at most, with on
  // top the start's burst, the card's own lateness, and over the first
  // pause (300 ms) the first guess of its rate.
  const double guess = c.allowance + std::abs(1 - c.card.rate / kSampleRate);
  EXPECT_LE(o.worst_ahead,
            std::max(Model::kScreenAhead, Model::kMinLead + Duration(1s) * 1024 / kSampleRate) +
                c.card.burst + 5ms + c.card.late + std::chrono::duration_cast<Duration>(300ms * guess));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Schedules,
    ::testing::Values(ScheduleCase{"steady", Card{}, 0ms},
                      ScheduleCase{"callbacks_up_to_10ms_late", Card{.late = 10ms}, 0ms},
                      ScheduleCase{"program_wakes_up_to_10ms_late", Card{}, 10ms},
                      ScheduleCase{"starts_with_a_burst", Card{.burst = 20ms}, 1ms},
                      ScheduleCase{"clock_5_percent_fast", Card{.rate = kSampleRate * 1.05}, 1ms,
                                   Model::kSleepingDriverAllowance},
                      ScheduleCase{"clock_2_percent_slow", Card{.rate = kSampleRate * 0.98}, 1ms,
                                   Model::kSleepingDriverAllowance},
                      ScheduleCase{"larger_buffer", Card{.buffer = 1024}, 1ms}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(CardTimeModel, AProgramDescheduledFor50msStartsAgainWithoutSqueezingTheNotes) {
  Card card;
  card.Schedule(10s);
  std::vector<int> pauses;
  for (int round = 0; round < 3; ++round)
    for (int ms : {300, 100, 100, 200}) pauses.push_back(ms);
  constexpr std::size_t kAway = 6;  // the wake-up after this pause comes 50 ms late
  const Outcome o = Play(card, 5ms, pauses, [](std::size_t i) { return i == kAway ? 50ms : 0ms; });
  // The change after the long sleep lands on the first frame still in
  // reach, and the rest keep their lengths from there.
  EXPECT_EQ(o.late, 0);
  for (std::size_t i = 1; i < o.frames.size(); ++i) {
    if (i == kAway + 1) continue;
    EXPECT_EQ(o.frames[i] - o.frames[i - 1], static_cast<std::uint64_t>(pauses[i - 1]) * 48) << i;
  }
  // The tone before it sounded on while the program slept: no more.
  const double stretched = static_cast<double>(o.frames[kAway + 1] - o.frames[kAway]) / 48 - pauses[kAway];
  EXPECT_GT(stretched, 30);
  EXPECT_LT(stretched, 60);
}

// A device asked for a queue far longer than any server keeps (an hour, a
// 32-bit count of milliseconds) but taking its usual 20 ms: the first pause
// is held back by no more than the model's bound on what it believes taken.
TEST(CardTimeModel, AnyLatencyAskedForHoldsTheFirstPauseBackAtMostItsBound) {
  Card card{.burst = 20ms};
  card.Schedule(10s);
  for (Duration asked : {Duration(3600s), Duration(std::chrono::milliseconds(4294967295)), Duration::max()}) {
    Model model(card.buffer, asked, kStart, Model::kDeviceAllowance);
    card.Show(model, kStart);
    (void)model.Position(kStart);
    const TimePoint deadline = model.Advance(kStart, 300ms);
    EXPECT_LE(deadline - kStart, Model::kMostLatency + 300ms) << asked.count();
  }
}

TEST(CardTimeModel, AfterAWaitATonePressedLandsOnTheNextCallbackInReach) {
  Card card;
  card.Schedule(10s);
  Model model(card.buffer, 5ms, kStart);
  TimePoint now = kStart;
  card.Show(model, now);
  model.Advance(now, 100ms);
  // The user takes a few seconds; keys come at odd moments between callbacks.
  for (Duration wait : {Duration(3s), Duration(3s + 1700us), Duration(3s + 4900us)}) {
    now += wait;
    card.Show(model, now);
    model.Resync();
    const std::uint64_t frame = model.Position(now);
    const TimePoint begins = card.BeginOf(frame);
    EXPECT_GT(begins, now);                                     // in time for it
    EXPECT_LE(begins - now, 5ms + Model::kPostMargin + 100us);  // and no later than the one after
    model.Advance(now, 50ms);
  }
}

TEST(CardTimeModel, AStalledDeviceIsToldFromAProgramThatWasAway) {
  Card card{.stall_after = 2s};
  card.Schedule(10s);
  Model model(card.buffer, 5ms, kStart);
  TimePoint now = kStart;
  bool stalled = false;
  TimePoint noticed{};
  for (; now < kStart + 10s && !stalled; now += 10ms) {
    card.Show(model, now);
    stalled = model.Stalled(now);
    noticed = now;
  }
  ASSERT_TRUE(stalled);
  EXPECT_GE(noticed - kStart, 2s + Model::kMinStall);
  EXPECT_LE(noticed - kStart, 2s + Model::kMinStall + 50ms);

  // A program stopped for a minute (a suspended job) while the device
  // played on without it: that quiet is its own, not a stall.
  Card playing;
  playing.Schedule(120s);
  Model watched(playing.buffer, 5ms, kStart);
  now = kStart + 1s;
  playing.Show(watched, now);
  EXPECT_FALSE(watched.Stalled(now));
  now += 60s;  // no look in between, and no callback seen since
  EXPECT_FALSE(watched.Stalled(now));
  now += 200ms;
  EXPECT_FALSE(watched.Stalled(now));
}

TEST(CardTimeModel, ARestThenAReopenStartsTheNewDeviceOnItsFirstFrame) {
  // The device that rested is gone; the next sound sets a fresh one going
  // with that sound as its frame 0, and its pauses follow the new card.
  Card card{.burst = 15ms};
  const TimePoint reopened = kStart;
  card.Schedule(5s);
  Model model(card.buffer, 20ms, reopened);
  EXPECT_EQ(model.Position(reopened + 2ms), 0u);
  const std::vector<int> pauses = {300, 100, 100, 200};
  const Outcome o = Play(card, 20ms, pauses, [](std::size_t) { return 500us; });
  EXPECT_EQ(o.late, 0);
  EXPECT_EQ(o.frames.front(), 0u);
}

}  // namespace
}  // namespace chato::testing

// The one rule for resting a device, over both editions' figures: never
// while it sounds or is recorded, at a key wait after its wait, in pauses
// after its silence, or never in pauses where the edition has none.
TEST(RestPolicy, RestsOnlyInSilenceOnceTheWaitOrTheSilenceHasLasted) {
  using std::chrono::milliseconds;
  struct Case {
    const chato::RestPolicy& policy;
    bool sounding, recording, key_wait;
    milliseconds silent_for;
    bool due;
  };
  const Case cases[] = {
      {chato::kCardRest, false, false, true, milliseconds{0}, true},
      {chato::kCardRest, true, false, true, milliseconds{5000}, false},
      {chato::kCardRest, false, true, true, milliseconds{5000}, false},
      {chato::kCardRest, false, false, false, milliseconds{1499}, false},
      {chato::kCardRest, false, false, false, milliseconds{1500}, true},
      {chato::kPageRest, false, false, true, milliseconds{1999}, false},
      {chato::kPageRest, false, false, true, milliseconds{2000}, true},
      {chato::kPageRest, false, false, false, milliseconds{60000}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.policy.Due(c.sounding, c.recording, c.key_wait, c.silent_for), c.due)
        << "key wait " << c.key_wait << ", silent " << c.silent_for.count() << " ms";
}
