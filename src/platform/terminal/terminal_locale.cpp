#include "platform/terminal/terminal_locale.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "console/cp850.h"
#include "platform/host/host_services.h"

namespace chato {
namespace {

bool CodesetIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// A locale this system does not have is ignored, said once for the
// variable that named it; the categories it does not name are taken.
void TakeKnownLocales() {
  constexpr std::pair<int, const char*> kCategories[] = {
      {LC_CTYPE, "LC_CTYPE"},     {LC_NUMERIC, "LC_NUMERIC"},   {LC_TIME, "LC_TIME"},
      {LC_COLLATE, "LC_COLLATE"}, {LC_MONETARY, "LC_MONETARY"}, {LC_MESSAGES, "LC_MESSAGES"}};
  for (const auto& [category, own] : kCategories) {
    if (std::setlocale(category, "")) continue;
    const char* name = "LANG";
    for (const char* v : {"LC_ALL", own})
      if (const char* set = std::getenv(v); set && *set) {
        name = v;
        break;
      }
    const char* value = std::getenv(name);
    NoteIgnoredSetting(name, value ? value : "", "nao e uma localidade deste sistema");
  }
}

// A glyph the locale's character set can carry in one cell.
bool Shows(wchar_t glyph) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, glyph, &state) != static_cast<std::size_t>(-1) && wcwidth(glyph) == 1;
}

}  // namespace

// The terminal's character set is the locale's: UTF-8, or an older one
// such as Latin-1, which ncursesw then writes. No locale at all (plain C
// or POSIX, as in containers and bare SSH sessions) says nothing about the
// terminal, and today's terminals speak UTF-8: there the glyphs go out in
// UTF-8, as they always have.
bool FollowLocale() {
  if (!std::setlocale(LC_ALL, "")) TakeKnownLocales();
  if (CodesetIsUtf8()) return true;
  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  const bool unset = ctype && (std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0);
  if (unset && !std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  return CodesetIsUtf8();
}

std::array<wchar_t, 256> Cp850Glyphs(bool utf8) {
  std::array<wchar_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const auto glyph = static_cast<wchar_t>(Cp850Glyph(c));
    glyphs[c] = utf8 || Shows(glyph) ? glyph : static_cast<wchar_t>(Cp850Ascii(c));
  }
  return glyphs;
}

}  // namespace chato
