#include "platform/terminal/key_decoder.h"

#include <algorithm>

#include "console/pc_facts.h"
#include "console/utf8.h"

namespace chato {
namespace {

using namespace pc;  // NOLINT(google-build-using-namespace): the key names read as the PC's

// Alt+letter and Alt+digit come as ESC and the key; the PC gives them their
// own scan codes.
std::uint8_t AltScan(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return kAltLetters[b - 'a'];
  if (b >= 'A' && b <= 'Z') return kAltLetters[b - 'A'];
  if (b >= '1' && b <= '9') return static_cast<std::uint8_t>(kAltDigitOne + (b - '1'));
  if (b == '0') return kAltDigitZero;
  return 0;
}

}  // namespace

void KeyDecoder::Push(std::deque<std::uint8_t>& keys, std::uint8_t code) {
  typist_.Interrupt();
  keys.push_back(code);
}

void KeyDecoder::Special(std::deque<std::uint8_t>& keys, std::uint8_t scan) {
  Push(keys, 0);
  keys.push_back(scan);
}

KeyDecoder::Controls KeyDecoder::Feed(std::string_view bytes, std::deque<std::uint8_t>& keys) {
  Controls typed;
  for (char c : bytes) Byte(static_cast<std::uint8_t>(c), keys, typed);
  return typed;
}

void KeyDecoder::Timeout(std::deque<std::uint8_t>& keys) {
  if (state_ == State::kEscape) Push(keys, kEscape);
  state_ = State::kGround;
  utf8_size_ = 0;
  locale_state_ = {};
}

void KeyDecoder::Byte(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed) {
  switch (state_) {
    case State::kGround: return Ground(b, keys, typed);
    case State::kEscape: return Escape(b, keys, typed);
    case State::kCsi: return Csi(b, keys);
    case State::kSs3:
      state_ = State::kGround;
      if (b >= 'P' && b <= 'S') return Special(keys, static_cast<std::uint8_t>(kF1 + (b - 'P')));
      return FinishCsi(b, keys);
    case State::kMouse:
      if (--mouse_left_ == 0) state_ = State::kGround;
      return;
    case State::kUtf8: return Utf8Byte(b, keys, typed);
    case State::kLocale: return LocaleByte(b, keys, typed);
  }
}

void KeyDecoder::Ground(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed) {
  if (b == kEscape) {
    state_ = State::kEscape;
  } else if (b == kBreak) {
    typed.brk = true;
  } else if (b == kSuspend) {
    typed.stop = true;
  } else if (b == 0x7F) {
    Push(keys, kBackspace);  // DEL from the Backspace key
  } else if (b == 0) {
    // What terminals send for Ctrl+Space and Ctrl+2; alone it would be the
    // first half of a two-part key and swallow the next key, so it becomes
    // the PC's Ctrl+2, 0 then 3.
    Special(keys, kCtrl2);
  } else if (b < 0x20) {
    Push(keys, b);
  } else if (b < 0x80) {
    typist_.Type(b, keys);
  } else if (charset_ == Charset::kLocale) {
    LocaleByte(b, keys, typed);
  } else {
    Utf8Byte(b, keys, typed);
  }
}

void KeyDecoder::Escape(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed) {
  if (b == '[' || b == 'O') {
    // SS3 keys are finished like CSI ones, with no parameters.
    state_ = b == '[' ? State::kCsi : State::kSs3;
    param_ = second_ = param_index_ = 0;
    has_param_ = linux_function_ = marked_ = false;
    return;
  }
  if (b == kEscape) {  // Esc typed twice: the first one is the key
    Push(keys, kEscape);
    return;
  }
  state_ = State::kGround;
  if (std::uint8_t scan = AltScan(b)) return Special(keys, scan);
  Push(keys, kEscape);  // Esc, then the byte on its own
  Ground(b, keys, typed);
}

void KeyDecoder::Csi(std::uint8_t b, std::deque<std::uint8_t>& keys) {
  const bool first_byte = !has_param_ && !marked_ && param_index_ == 0;
  if (b == '[' && first_byte && !linux_function_) {
    linux_function_ = true;
  } else if (b >= '0' && b <= '9') {
    int& p = param_index_ == 0 ? param_ : second_;
    if (param_index_ < 2) p = std::min(p * 10 + (b - '0'), 1000);
    has_param_ = true;
  } else if (b == ';' || b == ':') {
    ++param_index_;
  } else if (b >= 0x20 && b <= 0x3F) {
    marked_ = true;  // a private marker (< = > ?) or an intermediate byte
  } else {
    state_ = State::kGround;
    if (b >= 0x40 && b <= 0x7E) FinishCsi(b, keys);
  }
}

// A character's bytes are kept until they make one. A byte that cannot
// start one is dropped; a broken sequence is dropped up to the byte that
// broke it, which is judged afresh.
void KeyDecoder::Utf8Byte(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed) {
  utf8_[utf8_size_++] = static_cast<char>(b);
  const Utf8Read read = ReadUtf8({utf8_, utf8_size_});
  if (read.kind == Utf8Read::Kind::kShort) {
    state_ = State::kUtf8;
    return;
  }
  state_ = State::kGround;
  const std::size_t size = utf8_size_;
  utf8_size_ = 0;
  if (read.kind == Utf8Read::Kind::kCharacter) return Character(read.ch, keys);
  // The lead byte starts nothing; the rest are read again, as they came.
  char rest[4];
  std::copy(utf8_ + 1, utf8_ + size, rest);
  for (std::size_t i = 0; i + 1 < size; ++i) Byte(static_cast<std::uint8_t>(rest[i]), keys, typed);
}

// Every byte of a character goes to the locale's own converter: in Big5,
// Shift_JIS or GB18030 a character's later bytes may be plain ASCII ones.
void KeyDecoder::LocaleByte(std::uint8_t b, std::deque<std::uint8_t>& keys, Controls& typed) {
  const bool within = state_ == State::kLocale;
  const char c = static_cast<char>(b);
  wchar_t wc = 0;
  const std::size_t n = std::mbrtowc(&wc, &c, 1, &locale_state_);
  if (n == static_cast<std::size_t>(-2)) {
    state_ = State::kLocale;  // more bytes to come
    return;
  }
  state_ = State::kGround;
  if (n == static_cast<std::size_t>(-1)) {
    locale_state_ = {};
    // A character cut short (by Ctrl+C, Esc, a fresh lead byte): it is
    // dropped, and the byte that cut it is judged afresh. A byte that is
    // no character in this charset is dropped.
    if (within) Ground(b, keys, typed);
    return;
  }
  Character(static_cast<char32_t>(wc), keys);
}

void KeyDecoder::Character(char32_t ch, std::deque<std::uint8_t>& keys) { typist_.Type(ch, keys); }

void KeyDecoder::FinishCsi(std::uint8_t final, std::deque<std::uint8_t>& keys) {
  if (marked_) return;  // SGR mouse, extended cursor reports, device attributes: reports only
  if (final == 'M' && !has_param_ && !linux_function_ && param_index_ == 0) {
    // An X10 mouse report: three raw bytes (button, column, row) follow.
    state_ = State::kMouse;
    mouse_left_ = 3;
    return;
  }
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
    case 'R':
      // F3 with a modifier (CSI 1;2R) looks like a cursor position report
      // (CSI 24;80R): only row 1 with a modifier's number (2-16) is the key.
      if (param_ != 1 || second_ < 2 || second_ > 16) return;
      [[fallthrough]];
    case 'P':
    case 'Q':
    case 'S':  // F1-F4 with modifiers: CSI 1;2P
      if (has_param_) Special(keys, static_cast<std::uint8_t>(kF1 + (final - 'P')));
      return;
    case '~': break;
    default: return;  // focus reports, cursor reports, anything else: not keys
  }
  static constexpr struct {
    int param;
    std::uint8_t scan;
  } kTilde[] = {{1, kHome},     {7, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd},  {8, kEnd}, {5, kPageUp},
                {6, kPageDown}, {11, kF1},  {12, kF2},    {13, kF3},    {14, kF4},  {15, kF5}, {17, kF6},
                {18, kF7},      {19, kF8},  {20, kF9},    {21, kF10},   {23, kF11}, {24, kF12}};
  for (const auto& t : kTilde)
    if (t.param == param_) {
      Special(keys, t.scan);
      return;
    }
}

}  // namespace chato
