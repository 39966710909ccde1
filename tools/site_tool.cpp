// Build-time writer of the site's files that show the PC's colours and its
// screen: the page, its style and its app manifest get them filled in where
// they say @colour-N@ (N the PC's colour number) or name the screen's size
// (@columns@, @rows@, @cell-width@, @cell-height@, @screen-width@,
// @screen-height@, the last two in pixels), and the icon is drawn in the
// colours, so none of them holds a copy of either.
// It also packs the files a page opened from disk cannot fetch (the
// program's and the synth's wasm, the font, the synth's worklet) into a
// script, by name: scripts as their text, the rest as base64.
// Usage: site_tool icon OUT.svg | site_tool fill IN OUT | site_tool embed OUT.js NAME=FILE...
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "console/colour.h"
#include "console/pc_facts.h"
#include "console/screen.h"

namespace {

namespace pc = chato::pc;

using chato::kBlack;
using chato::kBlue;
using chato::kDarkGrey;
using chato::kLightGrey;
using chato::kWhite;
using chato::kYellow;

std::string Hex(int colour) {
  std::array<char, sizeof "#rrggbb"> text{};
  std::snprintf(text.data(), text.size(), "#%06x", static_cast<unsigned>(pc::kColours.at(colour)));
  return text.data();
}

// A small monitor on a 64x64 grid: a grey case, a blue screen with three
// yellow lines of text and the white underline cursor, a dark foot.
struct Rect {
  int x, y, width, height, colour;
};
constexpr std::array<Rect, 8> kIcon = {{{0, 0, 64, 64, kBlack},
                                        {4, 8, 56, 44, kLightGrey},
                                        {8, 12, 48, 36, kBlue},
                                        {12, 17, 34, 4, kYellow},
                                        {12, 25, 26, 4, kYellow},
                                        {12, 33, 30, 4, kYellow},
                                        {12, 43, 6, 2, kWhite},
                                        {20, 52, 24, 6, kDarkGrey}}};

std::string Icon() {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">";
  for (const Rect& r : kIcon) {
    svg += "<rect x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
           std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\" fill=\"" +
           Hex(r.colour) + "\"/>";
  }
  return svg + "</svg>\n";
}

void Replace(std::string& text, const std::string& token, const std::string& value) {
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

std::string Fill(std::string text) {
  for (int colour = static_cast<int>(pc::kColours.size()) - 1; colour >= 0; --colour)
    Replace(text, "@colour-" + std::to_string(colour) + "@", Hex(colour));
  using chato::Screen;
  const std::pair<const char*, int> geometry[] = {{"@columns@", Screen::kColumns},
                                                  {"@rows@", Screen::kRows},
                                                  {"@cell-width@", pc::kCellWidth},
                                                  {"@cell-height@", pc::kCellHeight},
                                                  {"@screen-width@", Screen::kColumns * pc::kCellWidth},
                                                  {"@screen-height@", Screen::kRows * pc::kCellHeight}};
  for (const auto& [token, value] : geometry) Replace(text, token, std::to_string(value));
  return text;
}

bool Read(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in) std::fprintf(stderr, "site_tool: cannot read %s\n", path);
  return static_cast<bool>(in);
}

// Text inside a single-quoted JavaScript string.
std::string JsQuoted(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Base64(std::string_view bytes) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

bool Write(const char* path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "icon" && argc == 3) return Write(argv[2], Icon()) ? 0 : 1;
  if (what == "fill" && argc == 4) {
    std::string text;
    return Read(argv[2], text) && Write(argv[3], Fill(text)) ? 0 : 1;
  }
  if (what == "embed" && argc >= 3) {
    std::string script =
        "// The files a page opened from disk cannot fetch, built with the site.\nwindow.chatoEmbedded = {\n";
    for (int i = 3; i < argc; ++i) {
      const std::string_view arg = argv[i];
      const std::size_t equals = arg.find('=');
      std::string bytes;
      if (equals == std::string_view::npos || !Read(argv[i] + equals + 1, bytes)) return 1;
      const std::string name(arg.substr(0, equals));
      // A script is handed over as its text (it is run from a Blob), the
      // rest as base64.
      const bool text = name.ends_with(".js");
      script += "  '" + name + "': '" + (text ? JsQuoted(bytes) : Base64(bytes)) + "',\n";
    }
    return Write(argv[2], script + "};\n") ? 0 : 1;
  }
  std::fprintf(
      stderr,
      "usage: site_tool icon OUT.svg | site_tool fill IN OUT | site_tool embed OUT.js NAME=FILE...\n");
  return 2;
}
