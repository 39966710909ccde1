// The page's keyboard under any sequence of browser events. Besides not
// crashing: a two-part key is never left half made, the queue keeps its
// bound, and text the page is handed gives the keys the terminal's
// decoder gives for the same characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "platform/terminal/key_decoder.h"
#include "platform/web/page_keys.h"

namespace {

// Names the browser gives keys, and some it might.
constexpr std::string_view kNames[] = {
    "Enter", "Backspace",    "Escape", "Tab",    "ArrowLeft", "F11",  "F5", "Shift",
    "Dead",  "Unidentified", "Break",  "Cancel", "Delete",    "Home", "F1", ""};

std::string Drain(chato::PageKeys& page) {
  std::string keys;
  while (page.KeyWaiting()) keys.push_back(static_cast<char>(page.TakeKey()));
  return keys;
}

// Printable text: what both editions read as characters alone.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out.push_back(c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Events, one a line: a command byte, then its argument.
  chato::PageKeys page;
  std::size_t at = 0;
  std::string field;
  while (at < input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::string_view arg = line.substr(1);
    const auto modifiers = static_cast<unsigned>(line[0]) & 15u;
    switch ((static_cast<unsigned char>(line[0]) >> 4) % 4) {
      case 0: page.KeyDown(arg, modifiers); break;
      case 1:
        page.KeyDown(kNames[arg.empty() ? 0 : static_cast<unsigned char>(arg[0]) % 16], modifiers);
        break;
      case 2: page.Paste(arg); break;
      default: {
        const std::string after =
            (modifiers & 1) ? field.substr(0, field.size() / 2) + std::string(arg) : field + std::string(arg);
        page.FieldChanged(field, after);
        field = after;
      }
    }
    if (modifiers == 15) Drain(page);  // the program reads now and then
  }
  const std::string keys = Drain(page);
  if (!keys.empty() && keys.back() == 0) std::abort();

  // The whole input as one paste of printable text, against the terminal.
  const std::string text = Printable(input);
  chato::PageKeys pasted;
  pasted.Paste(text);
  chato::KeyDecoder decoder;
  std::deque<std::uint8_t> terminal;
  decoder.Feed(text, terminal);
  decoder.Timeout(terminal);
  const std::string from_page = Drain(pasted);
  if (text.size() < chato::PageKeys::kQueueLimit &&
      from_page != std::string(terminal.begin(), terminal.end()))
    std::abort();
  return 0;
}
