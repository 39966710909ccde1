// Raw terminal input to PC keys: UTF-8 to code page 850, escape sequences
// to the two-byte keys (0, scan code), Ctrl+C to a break.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

namespace chato {

class KeyDecoder {
 public:
  // Decodes bytes into keys appended to `keys`. Returns true when a break
  // (Ctrl+C) was typed; the break itself is not a key.
  bool Feed(std::string_view bytes, std::deque<std::uint8_t>& keys);
  // No byte came within the escape delay: a lone ESC is the Esc key, and an
  // unfinished sequence is dropped.
  void Timeout(std::deque<std::uint8_t>& keys);
  // An escape sequence or UTF-8 character is waiting for its next bytes.
  bool Pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };
  void Byte(std::uint8_t b, std::deque<std::uint8_t>& keys, bool& brk);
  void FinishCsi(std::uint8_t final, std::deque<std::uint8_t>& keys);

  State state_ = State::kGround;
  // CSI parameters: the first number, and whether a second bracket came
  // (the Linux console's F1-F5 are ESC [ [ A..E).
  int param_ = 0;
  bool has_param_ = false;
  bool in_second_param_ = false;
  bool linux_function_ = false;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
  int utf8_length_ = 0;  // bytes in the whole sequence
};

}  // namespace chato
