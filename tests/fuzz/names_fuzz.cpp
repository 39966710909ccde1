// Names from outside (directories, volume labels, a program's output) into
// code page 850. A name shown inside a line must never carry a code the
// console would act on, and the conversion never grows a name beyond one
// byte per input byte (plus the CR of each line end in program output).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/cp850.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (const chato::HostText what : {chato::HostText::kName, chato::HostText::kLabel}) {
    const std::string name = chato::FromHost(bytes, what);
    if (name.size() > size) std::abort();
    if (what == chato::HostText::kLabel && name.size() > 11) std::abort();
    for (char c : name)
      if (c == 7 || c == 8 || c == 10 || c == 13) std::abort();
  }

  std::size_t line_ends = 0;
  for (char c : bytes) line_ends += c == '\n';
  const std::string output = chato::FromHost(bytes, chato::HostText::kLines);
  if (output.size() > size + line_ends) std::abort();
  // Nothing the console would act on but the line ends.
  for (char c : output)
    if (c == 7 || c == 8) std::abort();
  // Every code is shown as a printable glyph: no C0 or C1 control, no DEL.
  for (char c : output) {
    const char32_t glyph = chato::Cp850Glyph(static_cast<std::uint8_t>(c));
    if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) std::abort();
  }
  return 0;
}
