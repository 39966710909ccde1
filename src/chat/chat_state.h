// The one program-wide state record. Every scene reads and writes it
// directly; it is all zero when the program starts.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/procedures.h"
#include "console/text.h"

namespace chato {

struct ChatState {
  std::uint8_t NoteCount = 0;
  std::uint8_t Octave = 0;
  std::int16_t Counter = 0;
  std::int16_t Choice = 0;
  std::int16_t SirenFrequency = 0;
  std::uint16_t SoundValue = 0;
  Text<18> UserName;
  Text<18> TeamName;
  Text<67> CurrentDir;
  Text<255> InputLine;
  char LastKey = 0;
  VolumeSearch VolumeInfo;
  bool SirenRising = false;
  bool FootballVisited = false;
  bool WomenVisited = false;
  bool FoodVisited = false;
  bool JokesVisited = false;
  bool SexVisited = false;
  bool ComputersVisited = false;
  bool MusicVisited = false;
};

extern ChatState chat;

// The keys the questions accept: the same for the whole run.
inline constexpr KeySet MenuKeys = KeySet::Range('0', '6');
inline constexpr KeySet RatingKeys = KeySet::Range('0', '2');
inline constexpr KeySet LetterKeysAE = KeySet::Range('A', 'E');
inline constexpr KeySet LetterKeysAL = KeySet::Range('A', 'L');

}  // namespace chato
