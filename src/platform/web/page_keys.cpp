#include "platform/web/page_keys.h"

#include <algorithm>
#include <string>

#include "console/pc_facts.h"
#include "console/utf8.h"

namespace chato {
namespace {

using namespace pc;  // NOLINT(google-build-using-namespace): the key names read as the PC's

struct NamedKey {
  std::string_view name;
  std::uint8_t code;
};
// The browser's names of the PC's keys without a character: 0, then these.
constexpr NamedKey kScanKeys[] = {
    {"ArrowUp", kUp},         {"ArrowDown", kDown},    {"ArrowLeft", kLeft},   {"ArrowRight", kRight},
    {"Home", kHome},          {"End", kEnd},           {"PageUp", kPageUp},    {"PageDown", kPageDown},
    {"Insert", kInsert},      {"Delete", kDelete},     {"F1", FunctionKey(1)}, {"F2", FunctionKey(2)},
    {"F3", FunctionKey(3)},   {"F4", FunctionKey(4)},  {"F5", FunctionKey(5)}, {"F6", FunctionKey(6)},
    {"F7", FunctionKey(7)},   {"F8", FunctionKey(8)},  {"F9", FunctionKey(9)}, {"F10", FunctionKey(10)},
    {"F11", FunctionKey(11)}, {"F12", FunctionKey(12)}};
// Keys with a control character of their own. Tab is not among them: it
// stays the browser's, leading out of the screen to the buttons, and no
// question of the program waits for it.
constexpr NamedKey kControlKeys[] = {{"Enter", kEnter}, {"Backspace", kBackspace}, {"Escape", kEscape}};
// The browser's own keys, which the page never takes from it, whatever
// runs: reload, full screen and its tools; with Ctrl, reload, the address
// bar, a new tab, a new window, closing the tab, and the zoom. With Meta
// (a Mac's forms of all these) no key is ever the page's. While the
// program runs, one the PC had a key for still reaches it as well (F5 as
// its two codes, Ctrl+R as its control character): the browser acts too.
struct BrowserKey {
  std::string_view key;  // letters in upper case: with Shift they come so
  unsigned modifiers;
};
constexpr BrowserKey kBrowsersKeys[] = {
    {"F5", 0},
    {"F11", 0},
    {"F12", 0},
    {"R", PageKeys::kCtrl},
    {"L", PageKeys::kCtrl},
    {"T", PageKeys::kCtrl},
    {"N", PageKeys::kCtrl},
    {"W", PageKeys::kCtrl},
    {"+", PageKeys::kCtrl},
    {"=", PageKeys::kCtrl},
    {"-", PageKeys::kCtrl},
    {"0", PageKeys::kCtrl},
};
// Ctrl+letters the program acts on; the others reach it too but keep their
// browser meaning. Ctrl+V is the paste, which comes as text.
constexpr std::uint8_t kControlsTaken[] = {kBreak,    kBackspace, kEnter,     kEraseLine,
                                           kEraseOne, kRetypeOne, kRetypeRest};
// The browser's names of the break: the page's own key, and Ctrl+Break.
constexpr std::string_view kBreakNames[] = {"Break", "Cancel"};

template <std::size_t N>
const NamedKey* Find(const NamedKey (&table)[N], std::string_view name) {
  for (const NamedKey& k : table)
    if (k.name == name) return &k;
  return nullptr;
}

template <typename T, std::size_t N>
bool Among(const T (&list)[N], const T& x) {
  return std::find(std::begin(list), std::end(list), x) != std::end(list);
}

// A key's name is a word of ASCII letters and digits ("Shift", "F5"); a
// character key's value is the text it types.
bool IsName(std::string_view key) {
  return key.size() > 1 && std::all_of(key.begin(), key.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

bool BrowsersKey(std::string_view key, unsigned modifiers) {
  if (modifiers & PageKeys::kMeta) return true;
  std::string upper(key);
  if (upper.size() == 1 && upper[0] >= 'a' && upper[0] <= 'z')
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
  return std::any_of(std::begin(kBrowsersKeys), std::end(kBrowsersKeys), [&](const BrowserKey& k) {
    return k.key == upper && k.modifiers == (modifiers & (PageKeys::kCtrl | PageKeys::kAlt));
  });
}

}  // namespace

bool PageKeys::SwitchesOn(std::string_view key, unsigned modifiers) {
  // A key with Ctrl, Alt or Meta is a shortcut, the browser's or the
  // system's; one of two codes (the arrows, the function keys) scrolls or
  // is one of the browser's. What types switches on: a character, Enter,
  // Backspace, Esc.
  if (modifiers || BrowsersKey(key, modifiers)) return false;
  if (Find(kControlKeys, key)) return true;
  return !key.empty() && !IsName(key) && key != "Dead" && !Among(kBreakNames, key);
}

void PageKeys::Push(std::uint8_t code) {
  typist_.Interrupt();
  if (keys_.size() < kQueueLimit) keys_.push_back(code);
}

// Both halves or neither: a lone 0 would swallow the next key.
void PageKeys::Special(std::uint8_t scan) {
  typist_.Interrupt();
  if (keys_.size() + 2 > kQueueLimit) return;
  keys_.push_back(0);
  keys_.push_back(scan);
}

void PageKeys::Character(char32_t ch) {
  if (ch == '\n') return Push(kEnter);
  if (ch == '\t') return Push(kTab);
  if (ch < 0x20) return;  // other controls in a text are no keys
  // A letter spelled in two fits whole or not at all.
  const std::size_t before = keys_.size();
  typist_.Type(ch, keys_);
  if (keys_.size() > kQueueLimit) {
    keys_.resize(before);
    typist_.Interrupt();
  }
}

// Line ends in any convention (CR LF, CR, LF) are one Enter each.
void PageKeys::Text(std::string_view utf8) {
  bool after_cr = false;
  while (!utf8.empty()) {
    const Utf8Read read = ReadUtf8(utf8);
    if (read.kind != Utf8Read::Kind::kCharacter) {
      utf8.remove_prefix(1);  // the browser hands valid text; anything else is no key
      continue;
    }
    utf8.remove_prefix(read.length);
    if (read.ch == '\n' && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = read.ch == '\r';
    Character(read.ch == '\r' ? U'\n' : read.ch);
  }
}

bool PageKeys::KeyDown(std::string_view key, unsigned modifiers) {
  // An input method's or a phone keyboard's keys ("Unidentified", "Process")
  // and dead keys: their text comes through the typing field instead.
  if ((modifiers & kComposing) || key == "Dead" || key == "Unidentified" || key == "Process") return false;
  if (Among(kBreakNames, key)) {
    break_ = true;
    return true;
  }
  // Alt and Meta shortcuts are the browser's and the system's; on some
  // keyboards Ctrl+Alt types a character, which the field then gets.
  if (modifiers & (kAlt | kMeta)) return false;
  const bool browsers = BrowsersKey(key, modifiers);
  if (modifiers & kCtrl) {
    if (key.size() != 1) return false;
    const char letter = static_cast<char>(key[0] >= 'a' && key[0] <= 'z' ? key[0] - 'a' + 'A' : key[0]);
    if (letter < 'A' || letter > 'Z' || letter == 'V') return false;
    const auto code = static_cast<std::uint8_t>(letter - 'A' + 1);
    if (code == kBreak) {
      break_ = true;
    } else {
      Push(code);
    }
    return Among(kControlsTaken, code) && !browsers;
  }
  if (const NamedKey* k = Find(kControlKeys, key)) {
    Push(k->code);
    return true;
  }
  if (const NamedKey* k = Find(kScanKeys, key)) {
    Special(k->code);
    return !browsers;
  }
  if (key.empty() || IsName(key)) return false;  // Shift, CapsLock, Tab, media keys...
  // A character key: taken here, so that the typing field never gets it
  // as well.
  Text(key);
  return true;
}

void PageKeys::Paste(std::string_view utf8) { Text(utf8); }

void PageKeys::FieldChanged(std::string_view before, std::string_view after) {
  const auto continuation = [](std::string_view s, std::size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  };
  const auto accent = [](std::string_view s, std::size_t at) {
    const Utf8Read read = ReadUtf8(s.substr(at));
    return read.kind == Utf8Read::Kind::kCharacter && IsAccent(read.ch);
  };
  std::size_t same = 0;
  while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
  // From the start of the character where the two part, and of its letter
  // where that is an accent taken back or added: the letter and its accent
  // make one key, erased and typed again as one.
  while (same > 0 && (continuation(before, same) || continuation(after, same))) --same;
  while (same > 0 && (accent(before, same) || accent(after, same))) {
    --same;
    while (same > 0 && continuation(before, same)) --same;
  }
  // As many Backspaces as the keys the taken-back text made.
  PageKeys counter;
  counter.Text(before.substr(same));
  for (std::size_t i = 0; i < counter.keys_.size(); ++i) Push(kBackspace);
  Text(after.substr(same));
}

bool PageKeys::FieldEdit(std::string_view input_type, bool field_empty) {
  // A Backspace on an empty field erases nothing there, and the field
  // sends no text: it is the key itself.
  if (input_type == "deleteContentBackward" && field_empty) {
    Push(kBackspace);
    return true;
  }
  if (input_type == "insertLineBreak" || input_type == "insertParagraph") {
    Push(kEnter);
    return true;
  }
  return false;
}

std::uint8_t PageKeys::TakeKey() {
  if (keys_.empty()) return 0;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  ++taken_;
  return key;
}

void PageKeys::Forget() {
  keys_.clear();
  break_ = false;
  typist_.Interrupt();
}

}  // namespace chato
