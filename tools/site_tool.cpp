// Build-time writer of the site's files that show the PC's colours and its
// screen: the page, its style and its app manifest get them filled in where
// they say @colour-N@ (N the PC's colour number) or name the screen's size
// (@columns@, @rows@, @cell-width@, @cell-height@, @screen-width@,
// @screen-height@, the last two in pixels), and the icon is drawn in the
// colours (and filled in as a data: address where they say @icon-data@),
// so none of them holds a copy of either.
// It also packs the files a page opened from disk cannot fetch (the
// program's and the synth's wasm, the font, the synth's worklet) into a
// script, by name: scripts as their text, the rest as base64.
// And it draws the site's pictures in PNG: the icon at a size, and the link
// preview, the program's own opening screen in the page's font.
// And the documentation's pictures: the screen after a few keys typed, and
// an animated GIF of a run (through Debian's giflib).
// Usage: site_tool icon OUT.svg | site_tool fill IN OUT [NAME=VALUE...] |
//        site_tool embed OUT.js NAME=FILE... | site_tool icon-png OUT.png SIZE |
//        site_tool preview OUT.png FONT | site_tool screen OUT.png FONT PAUSES [KEYS] |
//        site_tool animation OUT.gif FONT HOLD_MS KEYS
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/colour.h"
#include "console/pc_facts.h"
#include "console/platform.h"
#include "console/screen.h"
#include "flow/flow.h"
#include "record/codecs.h"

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

// The icon as a data: address, for the page's own link to it: the browser
// then asks the site for no icon before the program has said a word.
std::string IconData() {
  std::string data = "data:image/svg+xml,";
  for (const char c : Icon()) {
    switch (c) {
      case '"': data += '\''; break;
      case '<': data += "%3C"; break;
      case '>': data += "%3E"; break;
      case '#': data += "%23"; break;
      case '\n': break;
      default: data += c;
    }
  }
  return data;
}

std::string Fill(std::string text) {
  Replace(text, "@icon-data@", IconData());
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

// A style sheet as the browser needs it: its comments, which say why for
// whoever edits it, and each line's indent are a third of its download.
// Strings are kept whole.
std::string Served(std::string_view css) {
  std::string out;
  bool line_start = true;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 1;
      continue;
    }
    if (line_start && (c == ' ' || c == '\n')) continue;
    line_start = c == '\n';
    out += c;
    if (c == '"' || c == '\'') {
      const std::size_t end = css.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? css.size() : end + 1;
      out.append(css.substr(i + 1, stop - i - 1));
      i = stop - 1;
    }
  }
  return out;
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

bool Write(const char* path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// ---- Pictures ------------------------------------------------------------------

// A picture in the PC's colours: one colour number a pixel.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  Picture(int w, int h, std::uint8_t colour)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour) {}
  std::uint8_t& At(int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Written through libpng with the PC's sixteen colours as its palette.
bool WritePng(const char* path, const Picture& picture) {
  std::array<png_byte, 3 * pc::kColours.size()> palette{};
  for (std::size_t i = 0; i < pc::kColours.size(); ++i) {
    palette[3 * i] = static_cast<png_byte>(pc::kColours[i] >> 16);
    palette[3 * i + 1] = static_cast<png_byte>(pc::kColours[i] >> 8);
    palette[3 * i + 2] = static_cast<png_byte>(pc::kColours[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(pc::kColours.size());
  const bool written =
      png_image_write_to_file(&image, path, 0, picture.pixels.data(), 0, palette.data()) != 0;
  if (!written) std::fprintf(stderr, "site_tool: cannot write %s: %s\n", path, image.message);
  png_image_free(&image);
  return written;
}

// The icon's grid drawn at `size` pixels a side (a multiple of its 64).
std::optional<Picture> IconPicture(int size) {
  constexpr int kGrid = 64;
  if (size <= 0 || size % kGrid != 0) return std::nullopt;
  const int scale = size / kGrid;
  Picture picture(size, size, kBlack);
  for (const Rect& r : kIcon)
    for (int y = r.y * scale; y < (r.y + r.height) * scale; ++y)
      for (int x = r.x * scale; x < (r.x + r.width) * scale; ++x)
        picture.At(x, y) = static_cast<std::uint8_t>(r.colour);
  return picture;
}

// The program run with nothing plugged in (no disk, no sound, a clock that
// always gives the same seed), typing `keys` one at a time, until it waits
// for a key after the last of them, or until the `pauses`-th pause after
// it (a scene that shows itself while the speaker plays), or once its
// timeline has run `hold_ms` past the last key. What it last showed is the
// screen a visitor reads at that point: with no keys, the opening's name
// question. Its pauses take no time but are counted on a timeline, with
// each key typed `kKeyGapMs` after the program asked for it, and every
// screen it showed is kept with its moment, for the animation.
class ScriptedScreen final : public chato::Platform {
 public:
  static constexpr std::int64_t kKeyGapMs = 220;
  struct Shown {
    std::int64_t at_ms;
    chato::Screen screen;
  };

  ScriptedScreen(std::string keys, int pauses, std::int64_t hold_ms = -1)
      : keys_(std::move(keys)), pauses_(pauses), hold_ms_(hold_ms) {}
  const chato::Screen& Last() const { return shown_.back().screen; }
  const std::vector<Shown>& All() const { return shown_; }
  std::int64_t EndMs() const { return now_ms_; }

  void Present(const chato::Screen& screen) override {
    if (!shown_.empty() && shown_.back().at_ms == now_ms_)
      shown_.back().screen = screen;
    else
      shown_.push_back({now_ms_, screen});
  }
  void Beep() override {}
  bool BreakRequested() override { return false; }
  // Never "waiting": a key typed ahead would be flushed by the scenes that
  // empty the queue first, and the picture would show another path.
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override {
    if (next_ == keys_.size()) throw chato::ProgramExit{0};
    now_ms_ += kKeyGapMs;
    if (++next_ == keys_.size()) last_key_ms_ = now_ms_;
    return static_cast<std::uint8_t>(keys_[next_ - 1]);
  }
  void Pause(std::uint16_t ms) override {
    if (next_ == keys_.size() && pauses_ > 0 && --pauses_ == 0) throw chato::ProgramExit{0};
    if (next_ == keys_.size() && hold_ms_ >= 0 && now_ms_ + ms > last_key_ms_ + hold_ms_) {
      now_ms_ = last_key_ms_ + hold_ms_;
      throw chato::ProgramExit{0};
    }
    now_ms_ += ms;
  }
  void Resync() override {}
  chato::TimeOfDay Now() override { return {12, 0, 0, 0}; }
  void ToneOn(std::uint16_t) override {}
  void ToneOff() override {}
  std::optional<chato::Text<12>> VolumeLabel() override { return std::nullopt; }
  void QueryDriveSize(int) override {}
  chato::Text<255> ProgramArgument(int) override { return {}; }
  chato::Text<67> CurrentDirectory() override { return {}; }
  chato::Text<255> EnvironmentValue(std::string_view) override { return {}; }
  std::string RunProgram(std::string_view, std::string_view) override { return {}; }

 private:
  std::string keys_;
  int pauses_;
  std::int64_t hold_ms_;
  std::size_t next_ = 0;
  std::int64_t now_ms_ = 0;
  std::int64_t last_key_ms_ = 0;
  std::vector<Shown> shown_{{0, chato::Screen()}};
};

// Keys as a command line writes them: a backslash and r is Enter, one and e Esc.
std::string Keys(std::string_view typed) {
  std::string keys;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == '\\' && i + 1 < typed.size() && (typed[i + 1] == 'r' || typed[i + 1] == 'e')) {
      keys += typed[++i] == 'r' ? '\r' : '\x1b';
    } else {
      keys += typed[i];
    }
  }
  return keys;
}

bool Run(ScriptedScreen& platform) {
  std::string failure;
  if (chato::RunChato(platform, &failure) == 0) return true;
  std::fprintf(stderr, "site_tool: the program failed before its last key: %s\n", failure.c_str());
  return false;
}

std::optional<chato::Screen> ScreenAfter(const std::string& keys, int pauses = 0) {
  ScriptedScreen platform(keys, pauses);
  if (!Run(platform)) return std::nullopt;
  return platform.Last();
}

bool FontFits(const std::string& font) {
  if (font.size() == 256U * pc::kCellHeight) return true;
  std::fprintf(stderr, "site_tool: the font holds %zu bytes, not 256 glyphs\n", font.size());
  return false;
}

// The screen drawn in the page's font at `times` halves of the PC's pixels
// (2 for the PC's own size, 3 for one and a half), its top left corner at
// (left, top): each picture pixel is the PC pixel under it. The cursor
// and blinking text are drawn in the phases given (shown, as the page's
// first phase, unless said otherwise).
void DrawScreen(Picture& picture, const chato::Screen& screen, const std::string& font, int times, int left,
                int top, bool cursor_shows = true, bool blink_shows = true) {
  const int width = chato::Screen::kColumns * pc::kCellWidth * times / 2;
  const int height = chato::Screen::kRows * pc::kCellHeight * times / 2;
  for (int y = 0; y < height; ++y) {
    const int pc_y = y * 2 / times;
    const int row = pc_y / pc::kCellHeight + 1;
    const int line = pc_y % pc::kCellHeight;
    for (int x = 0; x < width; ++x) {
      const int pc_x = x * 2 / times;
      const int column = pc_x / pc::kCellWidth + 1;
      const chato::Cell& cell = screen.At(column, row);
      const bool cursor = cursor_shows && screen.CursorVisible() && column == screen.Column() &&
                          row == screen.Row() && line >= pc::kCursorFirstLine && line <= pc::kCursorLastLine;
      const auto bits = static_cast<std::uint8_t>(
          font[static_cast<std::size_t>(cell.ch) * pc::kCellHeight + static_cast<std::size_t>(line)]);
      const bool lit = (!cell.blink || blink_shows) && (bits & (0x80 >> (pc_x % pc::kCellWidth))) != 0;
      picture.At(left + x, top + y) = cursor || lit ? (cell.fg & 15) : (cell.bg & 7);
    }
  }
}

// The link preview: 1200x630, the size link previews take, with the
// opening's screen in the middle at one and a half times the PC's pixels
// (960x600) and the rest black around it.
constexpr int kPreviewWidth = 1200;
constexpr int kPreviewHeight = 630;

std::optional<Picture> PreviewPicture(const std::string& font) {
  const std::optional<chato::Screen> screen = ScreenAfter("");
  if (!FontFits(font) || !screen) return std::nullopt;
  constexpr int kWidth = chato::Screen::kColumns * pc::kCellWidth * 3 / 2;
  constexpr int kHeight = chato::Screen::kRows * pc::kCellHeight * 3 / 2;
  Picture picture(kPreviewWidth, kPreviewHeight, kBlack);
  DrawScreen(picture, *screen, font, 3, (kPreviewWidth - kWidth) / 2, (kPreviewHeight - kHeight) / 2);
  return picture;
}

// The screen after `keys` (and `pauses`) at the PC's own size, 640x400:
// the pictures the documentation shows.
std::optional<Picture> ScreenPicture(const std::string& font, const std::string& keys, int pauses) {
  const std::optional<chato::Screen> screen = ScreenAfter(keys, pauses);
  if (!FontFits(font) || !screen) return std::nullopt;
  Picture picture(chato::Screen::kColumns * pc::kCellWidth, chato::Screen::kRows * pc::kCellHeight, kBlack);
  DrawScreen(picture, *screen, font, 2, 0, 0);
  return picture;
}

// ---- The animation ---------------------------------------------------------------

// The run to `hold_ms` past the last key, as the page shows it: sampled
// every 20 ms of its timeline (GIF counts delays in hundredths), with the
// blink and the cursor in their phases, a frame kept only where the
// picture changed. Blinking text turns over every 228 ms, about two
// flashes a second, under the three a second that flashing content must
// stay below (the cursor's faster phase is a few pixels, far below the
// area that limit counts); a scene that flashes the whole screen faster,
// the tantrum's colours, is not one to animate.
constexpr std::int64_t kSampleMs = 20;

struct Frame {
  Picture picture;
  int hundredths;
};

std::optional<std::vector<Frame>> Animation(const std::string& font, const std::string& keys,
                                            std::int64_t hold_ms) {
  if (!FontFits(font)) return std::nullopt;
  ScriptedScreen platform(keys, 0, hold_ms);
  if (!Run(platform)) return std::nullopt;
  const auto& shown = platform.All();
  std::vector<Frame> frames;
  std::size_t current = 0;
  for (std::int64_t t = 0; t < platform.EndMs(); t += kSampleMs) {
    while (current + 1 < shown.size() && shown[current + 1].at_ms <= t) ++current;
    const std::chrono::microseconds since{t * 1000};
    Picture picture(chato::Screen::kColumns * pc::kCellWidth, chato::Screen::kRows * pc::kCellHeight, kBlack);
    DrawScreen(picture, shown[current].screen, font, 2, 0, 0, pc::CursorShows(since), pc::BlinkShows(since));
    if (!frames.empty() && frames.back().picture.pixels == picture.pixels)
      frames.back().hundredths += kSampleMs / 10;
    else
      frames.push_back({std::move(picture), kSampleMs / 10});
  }
  // The last screen stays a moment before the loop starts again.
  if (!frames.empty()) frames.back().hundredths += 200;
  return frames;
}

// Written through giflib with the PC's sixteen colours as its palette,
// looping.
bool WriteGif(const char* path, const std::vector<Frame>& frames) {
  int error = 0;
  // Opened here rather than by giflib, which makes the file readable by its
  // owner alone.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  GifFileType* gif = fd < 0 ? nullptr : EGifOpenFileHandle(fd, &error);
  if (gif == nullptr && fd >= 0) close(fd);
  if (gif == nullptr) {
    std::fprintf(stderr, "site_tool: cannot write %s: %s\n", path, GifErrorString(error));
    return false;
  }
  std::array<GifColorType, pc::kColours.size()> colours{};
  for (std::size_t i = 0; i < pc::kColours.size(); ++i)
    colours[i] = {static_cast<GifByteType>(pc::kColours[i] >> 16),
                  static_cast<GifByteType>(pc::kColours[i] >> 8), static_cast<GifByteType>(pc::kColours[i])};
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  const int width = frames.front().picture.width;
  const int height = frames.front().picture.height;
  bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 4, kBlack, map) == GIF_OK;
  // The Netscape extension: loop for ever.
  static constexpr std::array<GifByteType, 11> kNetscape = {'N', 'E', 'T', 'S', 'C', 'A',
                                                            'P', 'E', '2', '.', '0'};
  static constexpr std::array<GifByteType, 3> kLoop = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, static_cast<int>(kNetscape.size()), kNetscape.data()) == GIF_OK &&
       EGifPutExtensionBlock(gif, static_cast<int>(kLoop.size()), kLoop.data()) == GIF_OK &&
       EGifPutExtensionTrailer(gif) == GIF_OK;
  for (const Frame& frame : frames) {
    if (!ok) break;
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = frame.hundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extension.size()),
                          extension.data()) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
      for (int x = 0; x < width; ++x)
        line[static_cast<std::size_t>(x)] = frame.picture.pixels[static_cast<std::size_t>(y * width + x)];
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) std::fprintf(stderr, "site_tool: cannot write %s\n", path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (what == "icon" && argc == 3) return Write(argv[2], Icon()) ? 0 : 1;
  if (what == "fill" && argc >= 4) {
    std::string text;
    if (!Read(argv[2], text)) return 1;
    // NAME=VALUE: @NAME@ becomes VALUE (the site's address, from the build).
    for (int i = 4; i < argc; ++i) {
      const std::string_view arg = argv[i];
      const std::size_t equals = arg.find('=');
      if (equals == std::string_view::npos) return 2;
      std::string token(1, '@');
      token.append(arg.substr(0, equals)).push_back('@');
      Replace(text, token, std::string(arg.substr(equals + 1)));
    }
    const std::string_view out = argv[3];
    return Write(argv[3], out.ends_with(".css") ? Served(Fill(text)) : Fill(text)) ? 0 : 1;
  }
  if (what == "icon-png" && argc == 4) {
    const std::optional<Picture> icon = IconPicture(std::atoi(argv[3]));
    if (!icon) std::fprintf(stderr, "site_tool: an icon's size is a multiple of 64\n");
    return icon && WritePng(argv[2], *icon) ? 0 : 1;
  }
  if (what == "preview" && argc == 4) {
    std::string font;
    if (!Read(argv[3], font)) return 1;
    const std::optional<Picture> preview = PreviewPicture(font);
    return preview && WritePng(argv[2], *preview) ? 0 : 1;
  }
  if (what == "screen" && (argc == 5 || argc == 6)) {
    std::string font;
    if (!Read(argv[3], font)) return 1;
    const std::optional<Picture> screen =
        ScreenPicture(font, Keys(argc == 6 ? argv[5] : ""), std::atoi(argv[4]));
    return screen && WritePng(argv[2], *screen) ? 0 : 1;
  }
  if (what == "animation" && argc == 6) {
    std::string font;
    if (!Read(argv[3], font)) return 1;
    const std::optional<std::vector<Frame>> frames = Animation(font, Keys(argv[5]), std::atoll(argv[4]));
    return frames && !frames->empty() && WriteGif(argv[2], *frames) ? 0 : 1;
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
      const bool text = name.ends_with(".js") || name.ends_with(".po");
      script += "  '" + name + "': '" +
                (text ? JsQuoted(bytes)
                      : chato::codecs::Base64Encode(bytes, chato::codecs::Base64Alphabet::kStandard)) +
                "',\n";
    }
    return Write(argv[2], script + "};\n") ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: site_tool icon OUT.svg | site_tool fill IN OUT [NAME=VALUE...] | site_tool embed "
               "OUT.js NAME=FILE...\n"
               "       | site_tool icon-png OUT.png SIZE | site_tool preview OUT.png FONT\n"
               "       | site_tool screen OUT.png FONT PAUSES [KEYS] | site_tool animation OUT.gif FONT "
               "HOLD_MS KEYS\n");
  return 2;
}
