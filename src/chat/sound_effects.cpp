#include "chat/sound_effects.h"

#include <array>
#include <cstdint>

#include "chat/chat_state.h"
#include "console/console.h"
#include "console/procedures.h"

namespace chato {
namespace {

struct FanfareNote {
  std::uint16_t hz;
  std::uint16_t units;
};

// The club fanfare; lengths in units of SoundValue (200 ms).
constexpr std::array<FanfareNote, 8> kFanfare{{
    {595, 4},
    {890, 2},
    {595, 1},
    {560, 2},
    {670, 1},
    {795, 1},
    {945, 1},
    {890, 5},
}};

// The twelve semitones of the computer's own tune.
constexpr std::array<std::uint16_t, 12> kSemitones{530, 560, 595, 630, 670, 710,
                                                   750, 795, 840, 890, 945, 1000};

}  // namespace

void PlayFanfare() {
  chat.SoundValue = 200;
  for (const FanfareNote& note : kFanfare) {
    ToneOn(note.hz);
    Pause(static_cast<std::uint16_t>(note.units * chat.SoundValue));
  }
  ToneOff();
}

void PlayWarble() {
  std::uint16_t low = 100;
  std::uint16_t high = 300;
  std::uint16_t middle = 200;
  const std::uint16_t length = 45;
  for (int step = 1; step <= 10; ++step) {
    // The last step asks for 10 Hz, which the speaker ignores: the 120 Hz
    // of step 9 sounds on through those 45 ms.
    ToneOn(low);
    Pause(length);
    ToneOn(high);
    Pause(length);
    ToneOn(middle);
    Pause(length);
    low -= 10;
    high -= 10;
    middle -= 10;
  }
  ToneOff();
}

void PlayRandomTune() {
  chat.NoteCount = 1;
  for (;;) {
    // Both draws re-seed from the clock; within one hundredth of a second
    // they see the same seed, so the octave follows the semitone.
    chat.SoundValue = kSemitones[ReseedAndDraw(12)];
    chat.Octave = static_cast<std::uint8_t>(ReseedAndDraw(4) + 1);
    ToneOn(static_cast<std::uint16_t>(chat.Octave * chat.SoundValue));
    Pause(100);
    if (chat.NoteCount == 100) break;
    ++chat.NoteCount;
  }
  ToneOff();
}

}  // namespace chato
