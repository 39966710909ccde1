#include "platform/web/page_model.h"

namespace chato {

void PackScreen(const Screen& screen, PackedScreen& out) {
  std::size_t i = 0;
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& c = screen.At(column, row);
      out[i++] = c.ch;
      out[i++] = static_cast<std::uint8_t>((c.fg & 15) | ((c.bg & 7) << 4) | (c.blink ? 0x80 : 0));
    }
}

}  // namespace chato
