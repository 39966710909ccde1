#include "console/printable.h"

namespace chato {

std::string Printable(std::string_view text, std::size_t most) {
  // Written by hand: printf would bring its float formatting into the
  // browser's program for two hex digits.
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text.substr(0, most)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || c == '\\') {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
  if (text.size() > most) out += "...";
  return out;
}

}  // namespace chato
