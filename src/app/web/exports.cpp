// What the page asks the program at start-up: the PC's facts and its code
// page's glyphs, so the page holds no copy of either; and the generator,
// which the browser tests use to choose a time of day. (The whole border
// between the page and the program: border.h.)
#include <emscripten.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "console/cp850.h"
#include "console/pc_facts.h"
#include "console/random.h"
#include "console/screen.h"
#include "platform/audio/rest_policy.h"
#include "platform/audio/synth.h"
#include "platform/web/border.h"
#include "platform/web/page_keys.h"
#include "platform/web/page_model.h"

namespace chato {
namespace {

// The facts as a JSON text, written by appending to one string: a chain of
// string temporaries, each with its own clean-up should it throw, would
// weigh more than the rest of this file.
class Json {
 public:
  Json& Key(const char* name) {
    text_ += text_.size() > 1 ? ",\"" : "\"";
    text_ += name;
    text_ += "\":";
    return *this;
  }
  Json& Number(long long n) {
    text_ += std::to_string(n);
    return *this;
  }
  // Milliseconds to the microsecond, written from whole numbers: a
  // double's to_string would bring the whole of printf's float
  // formatting into the program for two numbers.
  Json& Ms(std::chrono::microseconds us) {
    const auto count = us.count();
    Number(count / 1000);
    text_ += '.';
    text_ += std::to_string(1000 + count % 1000).substr(1);
    return *this;
  }
  Json& Raw(char c) {
    text_ += c;
    return *this;
  }
  Json& Raw(const std::string& json) {
    text_ += json;
    return *this;
  }
  std::string Done() { return text_ + '}'; }

 private:
  std::string text_ = "{";
};

// A JSON object of named numbers.
std::string Numbers(std::initializer_list<std::pair<const char*, int>> fields) {
  Json json;
  for (const auto& [name, value] : fields) json.Key(name).Number(value);
  return json.Done();
}

// What the page and the program both read, written here once: the bytes of
// a cell as the page is handed them (page_model.h), the bits of a key's
// answer and of its modifiers (page_keys.h), and the kinds of a speaker's
// change as the worklet's synth takes them (synth.h).
std::string BorderJson() {
  using B = PackedScreen::Byte;
  return "{\"cell\":" +
         Numbers({{"character", B::kCharacter},
                  {"text", B::kText},
                  {"back", B::kBack},
                  {"blinks", B::kBlinks},
                  {"bytes", B::kCellBytes}}) +
         ",\"answer\":" +
         Numbers({{"taken", PageKeys::kTaken}, {"forTheProgram", PageKeys::kForTheProgram}}) +
         ",\"modifiers\":" +
         Numbers({{"ctrl", PageKeys::kCtrl},
                  {"alt", PageKeys::kAlt},
                  {"meta", PageKeys::kMeta},
                  {"composing", PageKeys::kComposing}}) +
         ",\"changes\":" + Numbers({{"tone", SynthEvent::kTone}, {"beep", SynthEvent::kBeep}}) + "}";
}

// Only what the page and its tests read: the screen's size, the cursor's
// lines, the colours and both blinks for drawing; the beep's pitch for the
// tests that listen for it; how long a key wait lasts before the speaker
// rests its audio context (rest_policy.h); and the border's shared values.
std::string FactsJson() {
  Json json;
  json.Key("columns").Number(Screen::kColumns).Key("rows").Number(Screen::kRows);
  json.Key("cellWidth").Number(pc::kCellWidth).Key("cellHeight").Number(pc::kCellHeight);
  json.Key("cursorLines").Raw('[').Number(pc::kCursorFirstLine).Raw(',').Number(pc::kCursorLastLine).Raw(']');
  json.Key("colours");
  char between = '[';
  for (std::uint32_t rgb : pc::kColours) {
    json.Raw(between).Number(rgb);
    between = ',';
  }
  json.Raw(']');
  json.Key("blinkPhaseMs").Ms(pc::kBlinkPhase).Key("cursorPhaseMs").Ms(pc::kCursorPhase);
  json.Key("beepHz").Number(pc::kBeepHz);
  json.Key("restAfterKeyWaitMs").Number(kPageRest.after_key_wait.count());
  json.Key("border").Raw(BorderJson());
  return json.Done();
}

}  // namespace
}  // namespace chato

extern "C" {

// The facts as one JSON text, kept for the page's whole visit.
EMSCRIPTEN_KEEPALIVE const char* chato_pc_facts() {
  static const std::string facts = chato::FactsJson();
  return facts.c_str();
}

EMSCRIPTEN_KEEPALIVE int chato_cp850_glyph(int code) {
  return static_cast<int>(chato::Cp850Glyph(static_cast<std::uint8_t>(code)));
}

// The generator, step by step: the seed a time of day gives, the draw
// below n from a seed, and the seed after that draw.
EMSCRIPTEN_KEEPALIVE std::uint32_t chato_seed_from_time(int hours, int minutes, int seconds, int hundredths) {
  return chato::SeedFromTimeOfDay({static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes),
                                   static_cast<std::uint8_t>(seconds),
                                   static_cast<std::uint8_t>(hundredths)});
}
EMSCRIPTEN_KEEPALIVE int chato_draw(std::uint32_t seed, int n) {
  chato::Generator g{seed};
  return g.Below(static_cast<std::uint16_t>(n));
}
EMSCRIPTEN_KEEPALIVE std::uint32_t chato_next_seed(std::uint32_t seed) {
  chato::Generator g{seed};
  g.Below(1);
  return g.seed;
}

}  // extern "C"
