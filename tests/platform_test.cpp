// The real platform's pure parts: the key decoder, the code page, the
// host's process and name services.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <string>

#include "console/cp850.h"
#include "console/pc_facts.h"
#include "locales.h"
#include "platform/host/host_services.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/real_platform.h"

namespace chato {
namespace {

std::string Decode(std::string_view bytes, bool timeout = true, KeyDecoder::Controls* typed = nullptr) {
  KeyDecoder d;
  std::deque<std::uint8_t> keys;
  const KeyDecoder::Controls t = d.Feed(bytes, keys);
  if (typed) *typed = t;
  if (timeout) d.Timeout(keys);
  return std::string(keys.begin(), keys.end());
}

TEST(KeyDecoder, TerminalBytesToPcKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"\r", "\r"},
      {"\x7f", "\b"},
      {"\b", "\b"},
      {"\t", "\t"},
      {"\x01\x04\x06\x13", "\x01\x04\x06\x13"},  // the editor's control keys pass through
      {"\x1b", "\x1b"},                          // a lone Esc, after the delay
      {"\x1b\x1b", std::string("\x1b\x1b")},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", std::string("\0H\0P\0M\0K", 8)},
      {"\x1bOA\x1bOD", std::string("\0H\0K", 4)},
      {"\x1b[1;5C", std::string("\0M", 2)},  // Ctrl+Right is still right
      {"\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~", std::string("\0G\0O\0R\0S\0I\0Q", 12)},
      {"\x1bOP\x1b[15~\x1b[21~", std::string("\0;\0?\0D", 6)},
      {"\x1b[23~\x1b[24~", std::string("\0\x85\0\x86", 4)},  // F11, F12
      {"\x1b[[A", std::string("\0;", 2)},                    // the Linux console's F1
      {"\x1bx", std::string("\0-", 2)},                      // Alt+X
      {"\x1b[I\x1b[O", ""},                                  // focus reports are not keys
      {"\xc3\xa1\xc3\xa7\xc3\xa3", "\xa0\x87\xc6"},          // UTF-8 to code page 850
      {"\xe2\x82\xac", ""},                                  // the euro sign: not in the code page, no key
      {"\xc3", ""},                                          // cut short: dropped
      {"\x80z", "z"},                                        // a stray continuation byte
      {"\xc0\x80\xe0\x81\x81\xed\xa0\x80z", "z"},            // overlong forms and a surrogate
      {std::string("a\0b", 3), std::string("a\0\x03"
                                           "b",
                                           4)},          // Ctrl+Space: the PC's Ctrl+2
      {"\x1b[1;2R\x1b[1;5R", std::string("\0=\0=", 4)},  // Shift+F3, Ctrl+F3
      {"\x1b[[A\x1bOA", std::string("\0;\0H", 4)},       // an SS3 key owes nothing to the CSI before it
      {"\x1b[?1;2c\x1bOB", std::string("\0P", 2)},       // nor to a report before it
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Decode(in), want) << ::testing::PrintToString(in);
}

// The terminal reads the PC's facts, never a copy: a key's scan code and the
// adapter's blink phase are the ones the page is handed too.
TEST(PcFacts, TheTerminalKeysAndBlinkAreThePcs) {
  EXPECT_EQ(Decode("\x1b[24~"), std::string({'\0', static_cast<char>(pc::kF12)}));
  EXPECT_EQ(Decode("\x1b[D"), std::string({'\0', static_cast<char>(pc::kLeft)}));
  const SteadyClock::time_point origin{};
  EXPECT_TRUE(RealPlatform::BlinkOn(origin + pc::kBlinkPhase - std::chrono::microseconds(1)));
  EXPECT_FALSE(RealPlatform::BlinkOn(origin + pc::kBlinkPhase));
  EXPECT_FALSE(RealPlatform::BlinkOn(origin + 2 * pc::kBlinkPhase - std::chrono::microseconds(1)));
  EXPECT_TRUE(RealPlatform::BlinkOn(origin + 2 * pc::kBlinkPhase));
}

// Reports a terminal sends unasked (a mouse left in reporting mode by
// another program, an answer to someone else's query) are no keys; what is
// typed around them still is.
TEST(KeyDecoder, TerminalReportsAreNoKeys) {
  const std::string cases[] = {
      "\x1b[M !!",                   // X10 mouse: button 1 pressed at 1,1
      "\x1b[M#\xff\xff",             // released far right and down: raw bytes past ASCII
      "\x1b[Ma\x1b[",                // its bytes are taken raw, even an ESC
      "\x1b[<0;10;5M\x1b[<0;10;5m",  // SGR mouse, pressed and released
      "\x1b[24;80R",                 // cursor position
      "\x1b[1;1R\x1b[1;17R",         // at row 1: a column no modifier has
      "\x1b[2;2R",                   // row 2, column 2
      "\x1b[?24;80;1R",              // the DEC form of it
      "\x1b[?1;2c\x1b[>41;360;0c",   // device attributes
      "\x1b[0n\x1b[8;25;80t",        // status, window size
  };
  for (const std::string& report : cases) {
    SCOPED_TRACE(::testing::PrintToString(report));
    EXPECT_EQ(Decode("Ze" + report + "ca"), "Zeca");
    // And split anywhere across two reads.
    for (std::size_t split = 1; split < report.size(); ++split) {
      KeyDecoder d;
      std::deque<std::uint8_t> keys;
      d.Feed("Ze" + report.substr(0, split), keys);
      d.Feed(report.substr(split) + "ca", keys);
      EXPECT_EQ(std::string(keys.begin(), keys.end()), "Zeca") << split;
    }
  }
}

// Keys typed on a terminal whose character set is the locale's: each
// letter arrives, as its code page 850 code or, where the code page lacks
// it, as the nearest letters it has; other characters it lacks are no keys.
TEST(KeyDecoder, ReadsTheLocalesCharacterSet) {
  struct Case {
    const char* locale;
    std::string typed;
    std::string keys;
  };
  const Case cases[] = {
      {"pt_BR.ISO-8859-1", "Jos\xe9 \xe7\xe3o \xc1\xd1\xfc", "Jos\x82 \x87\xc6o \xb5\xa5\x81"},
      {"pt_BR.ISO-8859-1", "\x1b[A\xe9\x1b\xe9", std::string("\0H\x82\x1b\x82", 5)},
      {"pt_BR.ISO-8859-1", "\x85\x9b", ""},  // C1 controls: no keys
      {"pl_PL.ISO-8859-2",
       "\xb3\xf3"
       "d\xbc",
       "l\xa2"
       "dz"},                                   // the code page has the o, not the l or z
      {"fr_FR.ISO-8859-15", "\xbd\xa4", "oe"},  // the oe ligature spelled; the euro sign is no letter
      {"C.UTF-8", "\xc5\x82\xc3\xa9\xe2\x82\xac", "l\x82"},
      // Multibyte charsets whose later bytes may be ASCII ones.
      {"zh_CN.GB18030", "a\x81\x30\x8a\x34\x81\x30\x8a\x30o", "a\x87\xc6o"},  // "a\u00e7\u00e3o"
      {"zh_CN.GB18030", "\x81\x30\x03x", "x"},  // a character cut short by Ctrl+C: the break still counts
      {"zh_TW.BIG5",
       "a\xb3\x5c"
       "b",
       "ab"},  // U+8A31, its second byte a backslash: no letter the PC has
      {"ja_JP.SHIFT_JIS",
       "\x83\x5c"
       "x\x83\x1b[A",
       std::string("x\0H", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const bool utf8 = std::string(c.locale) == "C.UTF-8";
    const std::string dir = utf8 ? "" : chato::testing::MadeLocaleDirectory(c.locale);
    ASSERT_TRUE(utf8 || !dir.empty()) << "localedef could not make " << c.locale;
    if (!utf8) setenv("LOCPATH", dir.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr);
    KeyDecoder d(utf8 ? KeyDecoder::Charset::kUtf8 : KeyDecoder::Charset::kLocale);
    std::deque<std::uint8_t> keys;
    d.Feed(c.typed, keys);
    d.Timeout(keys);
    EXPECT_EQ(std::string(keys.begin(), keys.end()), c.keys) << ::testing::PrintToString(c.typed);
    std::setlocale(LC_CTYPE, "C");
    unsetenv("LOCPATH");
  }
}

TEST(KeyDecoder, CtrlCIsABreakAndCtrlZAStopNeitherAKey) {
  const struct {
    std::string typed;
    std::string keys;
    KeyDecoder::Controls controls;
  } cases[] = {
      {"a\x03"
       "b",
       "ab",
       {true, false}},
      {"a\x1a"
       "b",
       "ab",
       {false, true}},
      {"\x1b\x1a", "\x1b", {false, true}},  // after an Esc: the Esc, then the stop
      {"\xc3\x1a", "", {false, true}},      // cutting a character short
      {"\x1a\x03", "", {true, true}},
  };
  for (const auto& c : cases) {
    KeyDecoder::Controls typed;
    EXPECT_EQ(Decode(c.typed, true, &typed), c.keys) << ::testing::PrintToString(c.typed);
    EXPECT_TRUE(typed == c.controls) << ::testing::PrintToString(c.typed);
  }
}

TEST(KeyDecoder, AnEscapeSequenceSplitAcrossReads) {
  KeyDecoder d;
  std::deque<std::uint8_t> keys;
  d.Feed("\x1b", keys);
  EXPECT_TRUE(d.Pending());
  d.Feed("[", keys);
  d.Feed("C", keys);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(std::string(keys.begin(), keys.end()), std::string("\0M", 2));
}

TEST(Cp850, EveryCodeHasAPrintableGlyphAndComesBack) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = Cp850Glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(glyph >= 0x20 && (glyph < 0x7F || glyph >= 0xA0)) << code;  // never a control
    if (code >= 0x20 && code != 0x7F && code != 0xF0) {
      EXPECT_EQ(Cp850FromUnicode(glyph), static_cast<std::uint8_t>(code)) << code;
    }
  }
  EXPECT_EQ(Cp850Glyph(219), U'\u2588');  // the full block
  EXPECT_EQ(Cp850Glyph(0xA0), U'\u00E1');
  EXPECT_EQ(Cp850Glyph(0xA2), U'\u00F3');
  EXPECT_EQ(Cp850Glyph(1), U'\u263A');
  EXPECT_EQ(Cp850Glyph(27), U'\u2190');
}

TEST(Cp850, Utf8ToCodePage) {
  EXPECT_EQ(Utf8ToCp850("Diret\xc3\xb3rio\n"), "Diret\xa2rio\r\n");
  EXPECT_EQ(Utf8ToCp850("\xff\xfe"
                        "a"),
            "??a");
  EXPECT_EQ(Utf8ToCp850("\xc0\x8a\xc0\x9b"
                        "b"),
            "????b");  // an overlong line end and ESC
}

// Every text from the host, as DOS shows it: ESC and company as glyphs,
// the bell and backspace never acting, a name's line ends moving nothing,
// a label in capitals, accented letters too.
TEST(Cp850, TextFromTheHostIsShownAsDosShowsIt) {
  using H = HostText;
  const struct {
    const char* text;
    HostText what;
    const char* shown;
  } cases[] = {
      {"a\x1b[31m\nb\a", H::kName, "a\x1b[31m?b?"},
      {"Diret\xc3\xb3rio\b", H::kName, "Diret\xa2rio?"},
      {"buildbox", H::kLabel, "BUILDBOX"},
      {"a-very-long-machine-name", H::kLabel, "A-VERY-LONG"},   // a label's 11 characters
      {"s\xc3\xa3o-jo\xc3\xa3o", H::kLabel, "S\xc7O-JO\xc7O"},  // ã in capitals
      {"\xc3\xa7\xc3\xa9\xc3\xb1\xc3\xbc\xc3\xb8\xc3\xbe\xc4\xb1\xc3\x9f\xc3\xbf", H::kLabel,
       "\x80\x90\xa5\x9a\x9d\xe8I\xe1\x98"},  // ç é ñ ü ø þ ı; ß and ÿ have no capital here
      {"ev\x1b]2;x\x07\n", H::kLabel, "EV\x1b]2;X??"},
      {"", H::kLabel, ""},
      {" O volume e S\xc3\x83O\n\a\a\bx\r\n", H::kLines, " O volume e S\xc7O\r\n???x\r\n"},
      {"\xc2\x9b"
       "31m\x1b[2J\t",
       H::kLines, "?31m\x1b[2J\t"},  // a C1 CSI is no code here
      {"a\rb\r\n", H::kLines, "a\rb\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FromHost(c.text, c.what), c.shown) << c.text;
}

TEST(HostServices, TheComputerIsNamedEvenWithoutALabel) {
  // Filesystems seldom have a label here: the machine's name stands in.
  const std::optional<Text<12>> name = HostVolumeLabel();
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
  for (char c : name->view()) EXPECT_FALSE(c >= 'a' && c <= 'z') << std::string(name->view());
}

TEST(Palette, ThePcColoursInThe256ColourTable) {
  // The nearest fixed entries, never the first sixteen (they follow the theme).
  const int want[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
  for (std::size_t colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(kPcColours256[colour], want[colour]);
    const std::uint32_t a = pc::kColours[colour];
    const std::uint32_t b = Table256Colour(kPcColours256[colour]);
    for (int shift : {16, 8, 0}) EXPECT_LE(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)), 10);
  }
  EXPECT_EQ(Table256Colour(19), 0x0000AFu);
  EXPECT_EQ(Table256Colour(227), 0xFFFF5Fu);
  EXPECT_EQ(Table256Colour(130), 0xAF5F00u);
  EXPECT_EQ(Table256Colour(232), 0x080808u);
  EXPECT_EQ(Table256Colour(255), 0xEEEEEEu);
}

TEST(HostServices, AnEnvironmentValueTooLongIsUnsetNeverCut) {
  const std::pair<std::size_t, bool> cases[] = {{0, true},    {1, true},    {254, true},   {255, true},
                                                {256, false}, {300, false}, {65536, false}};
  for (const auto& [length, kept] : cases) {
    SCOPED_TRACE(length);
    const std::string value(length, 'c');
    ASSERT_EQ(setenv("CHATO_TEST_VALUE", value.c_str(), 1), 0);
    EXPECT_EQ(std::string(HostEnvironmentValue("CHATO_TEST_VALUE").view()), kept ? value : "");
  }
  unsetenv("CHATO_TEST_VALUE");
  EXPECT_TRUE(HostEnvironmentValue("CHATO_TEST_VALUE").empty());
  // Said once for the three readings it was too long at, cut short itself.
  EXPECT_EQ(TakeIgnoredSettings(),
            "chato: CHATO_TEST_VALUE='" + std::string(40, 'c') + "...' ignorado: tem mais de 255 bytes\n");
  EXPECT_EQ(TakeIgnoredSettings(), "");
}

TEST(HostServices, CurrentDirectoryIsCutTo67) {
  const Text<67> here = HostCurrentDirectory();
  EXPECT_FALSE(here.empty());
  EXPECT_EQ(here[0], '/');
}

}  // namespace
}  // namespace chato
