// The page's keyboard: every key event and every text the browser hands
// the page comes here once, as the browser names it, and leaves as the
// PC's keys for the program, with the answer whether the page took it (so
// that the browser does nothing of its own with it). Free of the browser,
// so the tests and the fuzzer drive it like the terminal's KeyDecoder.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "console/typist.h"

namespace chato {

class PageKeys {
 public:
  // KeyboardEvent's modifiers, and whether the key is part of a
  // composition (an input method's, a dead key's: its text comes whole,
  // through the typing field).
  enum Modifier : unsigned { kCtrl = 1, kAlt = 2, kMeta = 4, kComposing = 8 };
  // The bits of each answer the page is given (key_exports.cpp): the page
  // takes the event from the browser; a key or a break waits for the
  // program, so a wait for one may end.
  enum Answer : int { kTaken = 1, kForTheProgram = 2 };

  // A key pressed: KeyboardEvent.key (a character, or a name such as
  // "ArrowLeft"; "Break" is the page's own Ctrl+C key). True: the page
  // takes it.
  bool KeyDown(std::string_view key, unsigned modifiers);
  // Where no program runs, whether a key pressed is the page's: at the
  // switch, the keys that switch the computer on (what types: a character,
  // Enter, Backspace, Esc). Every other key is the browser's there, as it
  // is after the end; while the program runs, KeyDown says.
  static bool SwitchesOn(std::string_view key, unsigned modifiers);
  // Text pasted (UTF-8): typed as it stands, line ends as Enter.
  void Paste(std::string_view utf8);
  // The typing field went from `before` to `after` (what a phone's keyboard
  // or an input method put in it): what was taken back is erased, as many
  // Backspaces as it had made keys, and the new text is typed.
  void FieldChanged(std::string_view before, std::string_view after);
  // An edit the typing field is about to make (InputEvent.inputType), on a
  // field empty or not. True: the page takes it.
  bool FieldEdit(std::string_view input_type, bool field_empty);

  // The program's side.
  bool KeyWaiting() const { return !keys_.empty(); }
  std::uint8_t TakeKey();
  bool BreakRequested() const { return break_; }
  // Keys the program has read so far.
  std::uint64_t Taken() const { return taken_; }
  // The program ended: what it left unread goes with it.
  void Forget();

  // A held key's repeats or a long paste cannot grow the queue without end.
  static constexpr std::size_t kQueueLimit = 4096;

 private:
  void Push(std::uint8_t code);
  void Special(std::uint8_t scan);
  void Text(std::string_view utf8);
  void Character(char32_t ch);

  std::deque<std::uint8_t> keys_;
  bool break_ = false;
  std::uint64_t taken_ = 0;
  Typist typist_;
};

}  // namespace chato
