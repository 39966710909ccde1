// Build-time converter: PC-style console fonts (PSF 1 or 2, with their
// Unicode tables, already uncompressed) to the page's glyph file: the 256
// code page 850 glyphs, 16 rows each, one byte a row, the leftmost pixel in
// the top bit. The first font that has a code's character supplies it.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/pc_facts.h"
#include "console/utf8.h"

namespace {

// A glyph a cell: a byte for each of its rows, a bit for each pixel.
constexpr int kRows = chato::pc::kCellHeight;
static_assert(chato::pc::kCellWidth == 8, "a glyph's row is one byte");

struct Font {
  std::map<char32_t, std::vector<std::uint8_t>> glyphs;  // by character
};

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool Load(const std::string& path, Font& font) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    const unsigned mode = b[2], height = b[3];
    const std::size_t count = (mode & 1) ? 512 : 256;
    if (height != kRows || !(mode & 2) || b.size() < 4 + count * height) return false;
    std::size_t at = 4 + count * height;
    for (std::size_t g = 0; g < count && at + 1 < b.size(); ++g) {
      const std::vector<std::uint8_t> rows(b.begin() + 4 + g * height, b.begin() + 4 + (g + 1) * height);
      bool in_sequence = false;
      for (; at + 1 < b.size(); at += 2) {
        const unsigned u = b[at] | (b[at + 1] << 8);
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) in_sequence = true;
        if (!in_sequence) font.glyphs.emplace(static_cast<char32_t>(u), rows);
      }
      at += 2;
    }
    return true;
  }
  if (b.size() >= 32 && Le32(b, 0) == 0x864AB572u) {
    const std::uint32_t header = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16), size = Le32(b, 20),
                        height = Le32(b, 24), width = Le32(b, 28);
    if (height != kRows || width != chato::pc::kCellWidth || size != kRows || !(flags & 1)) return false;
    std::size_t at = header + static_cast<std::size_t>(count) * size;
    for (std::uint32_t g = 0; g < count && at < b.size(); ++g) {
      const std::vector<std::uint8_t> rows(b.begin() + header + g * size,
                                           b.begin() + header + (g + 1) * size);
      bool in_sequence = false;
      while (at < b.size() && b[at] != 0xFF) {
        if (b[at] == 0xFE) {
          in_sequence = true;
          ++at;
          continue;
        }
        // A broken character in the table is skipped a byte at a time.
        const chato::Utf8Read read =
            chato::ReadUtf8({reinterpret_cast<const char*>(b.data() + at), b.size() - at});
        if (read.kind != chato::Utf8Read::Kind::kCharacter) {
          ++at;
          continue;
        }
        at += read.length;
        if (!in_sequence) font.glyphs.emplace(read.ch, rows);
      }
      ++at;
    }
    return true;
  }
  return false;
}

// The characters that may stand for a code, best first.
std::vector<char32_t> Candidates(std::uint8_t code) {
  std::vector<char32_t> c{chato::Cp850Glyph(code)};
  if (code == 0xF0) c.insert(c.begin(), 0x00AD), c.push_back(U'-');  // the soft hyphen, drawn
  if (code == 0xFF) c.push_back(U' ');                               // the no-break space
  if (code == 0x10) c.push_back(0x25B6);                             // the pointers, right and left
  if (code == 0x11) c.push_back(0x25C0);
  return c;
}

// The blocks are drawn from the cell's geometry, as the PC's own font has
// them, so that they tile without a gap whichever font supplies the rest.
bool DrawnBlock(std::uint8_t code, std::uint8_t (&rows)[kRows]) {
  for (int r = 0; r < kRows; ++r) {
    switch (code) {
      case 0xB2: rows[r] = r % 2 ? 0x77 : 0xDD; break;        // dark shade
      case 0xDB: rows[r] = 0xFF; break;                       // full block
      case 0xDC: rows[r] = r >= kRows / 2 ? 0xFF : 0; break;  // lower half
      case 0xDF: rows[r] = r < kRows / 2 ? 0xFF : 0; break;   // upper half
      default: return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: font_tool OUT FONT.psf...\n", stderr);
    return 2;
  }
  std::vector<Font> fonts(static_cast<std::size_t>(argc - 2));
  for (int i = 2; i < argc; ++i)
    if (!Load(argv[i], fonts[static_cast<std::size_t>(i - 2)])) {
      std::fprintf(stderr, "font_tool: %s: not an 8x16 PSF font with a Unicode table\n", argv[i]);
      return 1;
    }
  std::string out(256 * kRows, '\0');
  int missing = 0;
  for (int code = 0; code < 256; ++code) {
    std::uint8_t drawn[kRows];
    if (DrawnBlock(static_cast<std::uint8_t>(code), drawn)) {
      for (int r = 0; r < kRows; ++r)
        out[static_cast<std::size_t>(code * kRows + r)] = static_cast<char>(drawn[r]);
      continue;
    }
    const std::vector<std::uint8_t>* rows = nullptr;
    for (const char32_t ch : Candidates(static_cast<std::uint8_t>(code))) {
      for (const Font& f : fonts)
        if (const auto it = f.glyphs.find(ch); it != f.glyphs.end()) {
          rows = &it->second;
          break;
        }
      if (rows) break;
    }
    if (!rows) {
      std::fprintf(stderr, "font_tool: no glyph for code %d (U+%04X)\n", code,
                   static_cast<unsigned>(chato::Cp850Glyph(static_cast<std::uint8_t>(code))));
      ++missing;
      continue;
    }
    for (int r = 0; r < kRows; ++r)
      out[static_cast<std::size_t>(code * kRows + r)] = static_cast<char>((*rows)[r]);
  }
  if (missing) return 1;
  std::ofstream(argv[1], std::ios::binary) << out;
  return 0;
}
