// Raw terminal input to PC keys: UTF-8 (or the locale's own character set)
// to code page 850, escape sequences to the two-byte keys (0, scan code),
// Ctrl+C to a break, Ctrl+Z to a stop. Reports a terminal sends unasked (mouse, cursor
// position, device attributes) are no keys and are dropped.
#pragma once

#include <cstdint>
#include <cwchar>
#include <deque>
#include <string_view>

#include "console/typist.h"

namespace chato {

class KeyDecoder {
 public:
  // How bytes past ASCII are read: as UTF-8, or in the character set of
  // the C library's current locale (LC_CTYPE), as a Latin-1 terminal sends.
  enum class Charset { kUtf8, kLocale };
  explicit KeyDecoder(Charset charset = Charset::kUtf8) : charset_(charset) {}

  // What was typed besides keys: neither is a key itself. The terminal is
  // raw, so these come as bytes, not as the signals they would have been.
  struct Controls {
    bool brk = false;   // Ctrl+C
    bool stop = false;  // Ctrl+Z
    bool operator==(const Controls&) const = default;
  };
  // Decodes bytes into keys appended to `keys`.
  Controls Feed(std::string_view bytes, std::deque<std::uint8_t>& keys);
  // No byte came within the escape delay: a lone ESC is the Esc key, and an
  // unfinished sequence is dropped.
  void Timeout(std::deque<std::uint8_t>& keys);
  // An escape sequence or a character is waiting for its next bytes.
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kMouse, kUtf8, kLocale };
  void Byte(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed);
  void Ground(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed);
  void Escape(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed);
  void Csi(std::uint8_t b, std::deque<std::uint8_t>& keys);
  void FinishCsi(std::uint8_t final, std::deque<std::uint8_t>& keys);
  void Utf8Byte(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed);
  void LocaleByte(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed);
  void Character(char32_t ch, std::deque<std::uint8_t>& keys);
  // Keys that are no characters (controls, two-part keys, Esc).
  void Push(std::deque<std::uint8_t>& keys, std::uint8_t code);
  void Special(std::deque<std::uint8_t>& keys, std::uint8_t scan);

  Charset charset_;
  State state_ = State::kGround;
  // CSI parameters: the first two numbers, which one is being read, and
  // whether a second bracket came (the Linux console's F1-F5 are
  // ESC [ [ A..E). `marked_`: a private marker or an intermediate byte,
  // which only reports carry.
  int param_ = 0;
  int second_ = 0;
  int param_index_ = 0;
  bool has_param_ = false;
  bool linux_function_ = false;
  bool marked_ = false;
  int mouse_left_ = 0;  // bytes of an X10 mouse report still to come
  char utf8_[4] = {};   // the bytes of a UTF-8 character so far
  std::size_t utf8_size_ = 0;
  Typist typist_;
  std::mbstate_t locale_state_{};
};

}  // namespace chato
