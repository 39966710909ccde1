#include "platform/terminal/key_decoder.h"

#include "console/cp850.h"

namespace chato {
namespace {

constexpr std::uint8_t kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79, kPageUp = 73,
                       kPageDown = 81, kInsert = 82, kDelete = 83, kF1 = 59;

void Special(std::deque<std::uint8_t>& keys, std::uint8_t scan) {
  keys.push_back(0);
  keys.push_back(scan);
}

// Alt+letter and Alt+digit come as ESC and the key; the PC gives them their
// own scan codes.
std::uint8_t AltScan(std::uint8_t b) {
  static constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (b >= 'a' && b <= 'z') return kLetters[b - 'a'];
  if (b >= 'A' && b <= 'Z') return kLetters[b - 'A'];
  if (b >= '1' && b <= '9') return static_cast<std::uint8_t>(120 + (b - '1'));
  if (b == '0') return 129;
  return 0;
}

// A key with a character. A NUL byte is what terminals send for Ctrl+Space
// and Ctrl+2; alone it would be the first half of a two-part key and
// swallow the next key, so it becomes the PC's Ctrl+2, 0 then 3.
void Typed(std::uint8_t code, std::deque<std::uint8_t>& keys) {
  if (code == 0) {
    Special(keys, 3);
  } else {
    keys.push_back(code);
  }
}

}  // namespace

bool KeyDecoder::Feed(std::string_view bytes, std::deque<std::uint8_t>& keys) {
  bool brk = false;
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), keys, brk);
  return brk;
}

void KeyDecoder::Timeout(std::deque<std::uint8_t>& keys) {
  if (state_ == State::kEscape) keys.push_back(27);
  state_ = State::kGround;
}

void KeyDecoder::Byte(std::uint8_t b, std::deque<std::uint8_t>& keys, bool& brk) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      if (b == '[') {
        state_ = State::kCsi;
        param_ = 0;
        has_param_ = in_second_param_ = linux_function_ = false;
        return;
      }
      if (b == 'O') {
        state_ = State::kSs3;
        return;
      }
      state_ = State::kGround;
      if (b == 27) {  // Esc typed twice: the first one is the key
        keys.push_back(27);
        state_ = State::kEscape;
        return;
      }
      if (std::uint8_t scan = AltScan(b)) {
        Special(keys, scan);
        return;
      }
      keys.push_back(27);  // Esc, then the byte on its own
      break;
    case State::kCsi:
      if (b == '[' && !has_param_) {
        linux_function_ = true;
        return;
      }
      if (b >= '0' && b <= '9') {
        if (!in_second_param_) param_ = param_ * 10 + (b - '0');
        has_param_ = true;
        if (param_ > 1000) param_ = 1000;
        return;
      }
      if (b == ';') {
        in_second_param_ = true;
        return;
      }
      if (b >= 0x20 && b <= 0x3F) return;  // other parameter and intermediate bytes
      state_ = State::kGround;
      if (b >= 0x40 && b <= 0x7E) FinishCsi(b, keys);
      return;
    case State::kSs3:
      state_ = State::kGround;
      if (b >= 'P' && b <= 'S') {
        Special(keys, static_cast<std::uint8_t>(kF1 + (b - 'P')));
        return;
      }
      FinishCsi(b, keys);
      return;
    case State::kUtf8:
      if ((b & 0xC0) == 0x80) {
        utf8_ = (utf8_ << 6) | (b & 0x3Fu);
        if (--utf8_left_ == 0) {
          state_ = State::kGround;
          // Broken forms, and characters the code page lacks, are no keys.
          if (auto code = IsUtf8Character(utf8_, utf8_length_) ? Cp850FromUnicode(utf8_) : std::nullopt)
            Typed(*code, keys);
        }
        return;
      }
      state_ = State::kGround;  // broken sequence: drop it, judge this byte afresh
      break;
  }

  // Ground state.
  if (b == 27) {
    state_ = State::kEscape;
  } else if (b == 3) {
    brk = true;
  } else if (b == 0x7F) {
    keys.push_back(8);  // DEL from the Backspace key
  } else if (b < 0x80) {
    Typed(b, keys);
  } else if ((b & 0xE0) == 0xC0) {
    state_ = State::kUtf8, utf8_ = b & 0x1Fu, utf8_left_ = 1, utf8_length_ = 2;
  } else if ((b & 0xF0) == 0xE0) {
    state_ = State::kUtf8, utf8_ = b & 0x0Fu, utf8_left_ = 2, utf8_length_ = 3;
  } else if ((b & 0xF8) == 0xF0) {
    state_ = State::kUtf8, utf8_ = b & 0x07u, utf8_left_ = 3, utf8_length_ = 4;
  }
  // Stray continuation bytes and invalid lead bytes are dropped.
}

void KeyDecoder::FinishCsi(std::uint8_t final, std::deque<std::uint8_t>& keys) {
  if (linux_function_) {
    if (final >= 'A' && final <= 'E') Special(keys, static_cast<std::uint8_t>(kF1 + (final - 'A')));
    return;
  }
  switch (final) {
    case 'A': Special(keys, kUp); return;
    case 'B': Special(keys, kDown); return;
    case 'C': Special(keys, kRight); return;
    case 'D': Special(keys, kLeft); return;
    case 'H': Special(keys, kHome); return;
    case 'F': Special(keys, kEnd); return;
    case 'P': case 'Q': case 'R': case 'S':  // F1-F4 with modifiers: CSI 1;2P
      if (has_param_) Special(keys, static_cast<std::uint8_t>(kF1 + (final - 'P')));
      return;
    case '~':
      break;
    default:
      return;  // focus reports, cursor reports, anything else: not keys
  }
  static constexpr struct {
    int param;
    std::uint8_t scan;
  } kTilde[] = {{1, kHome}, {7, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd}, {8, kEnd}, {5, kPageUp},
                {6, kPageDown}, {11, 59}, {12, 60}, {13, 61}, {14, 62}, {15, 63}, {17, 64}, {18, 65},
                {19, 66}, {20, 67}, {21, 68}};
  for (const auto& t : kTilde)
    if (t.param == param_) {
      Special(keys, t.scan);
      return;
    }
}

}  // namespace chato
