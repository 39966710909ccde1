// The subtitles' catalogue in the page: fetched by the page the first time
// its subtitles are on (a tenth of the program's size, which no visit
// without them should wait for), and handed over here.
#include <emscripten.h>

#include <span>
#include <string>
#include <vector>

#include "console/built_in_po.h"
#include "console/catalogue.h"
#include "platform/web/border.h"

namespace chato {
namespace {

std::string& EnglishPo() {
  static std::string po;
  return po;
}
std::vector<BuiltInPo>& Files() {
  static std::vector<BuiltInPo> files;
  return files;
}

}  // namespace

std::span<const BuiltInPo> BuiltInPoFiles() { return Files(); }

}  // namespace chato

// The English catalogue, its .po text written as the event's text; 1 once
// the program has it. Handed over twice, the first stays.
extern "C" EMSCRIPTEN_KEEPALIVE int chato_take_catalogue() {
  using namespace chato;
  if (Files().empty()) {
    EnglishPo() = page::EventText(0);
    Files().push_back({"en", EnglishPo()});
  }
  return BuiltInCatalogue("en") != nullptr ? 1 : 0;
}

// The English of a line as the program wrote it (its text as a caption
// has it), written as the event's text: for lines the page showed before
// the catalogue came. Empty where the catalogue has none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* chato_translate() {
  using namespace chato;
  static std::string answer;
  const Catalogue* english = BuiltInCatalogue("en");
  const auto translated = english ? english->Translate(page::EventText(0)) : std::nullopt;
  answer = translated.value_or("");
  return answer.c_str();
}
