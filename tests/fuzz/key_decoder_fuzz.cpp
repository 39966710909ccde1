// Raw terminal bytes to keys. Besides not crashing, the decoder must not
// care how the bytes were split into reads: a terminal may deliver an
// escape sequence or a UTF-8 character in any number of pieces.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "platform/terminal/key_decoder.h"

namespace {

void Check(std::string_view bytes, std::size_t split, chato::KeyDecoder::Charset charset) {
  chato::KeyDecoder whole(charset);
  std::deque<std::uint8_t> whole_keys;
  const chato::KeyDecoder::Controls whole_typed = whole.Feed(bytes, whole_keys);
  whole.Timeout(whole_keys);

  chato::KeyDecoder pieces(charset);
  std::deque<std::uint8_t> piece_keys;
  const chato::KeyDecoder::Controls first = pieces.Feed(bytes.substr(0, split), piece_keys);
  const chato::KeyDecoder::Controls second = pieces.Feed(bytes.substr(split), piece_keys);
  const chato::KeyDecoder::Controls piece_typed{first.brk || second.brk, first.stop || second.stop};
  pieces.Timeout(piece_keys);

  if (!(whole_typed == piece_typed) || whole_keys != piece_keys) std::abort();
  if (whole.Pending() || pieces.Pending()) std::abort();  // a timeout settles everything
  // Every key the decoder makes is a byte; a two-part key is a 0 and a
  // scan code, so a 0 is never the last key.
  if (!whole_keys.empty() && whole_keys.back() == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The locale's own converter, on a multibyte charset every machine has.
  static const bool locale_set = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  const std::size_t split = data[0] % size;  // where the second read starts
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  Check(bytes, split, chato::KeyDecoder::Charset::kUtf8);
  if (locale_set) Check(bytes, split, chato::KeyDecoder::Charset::kLocale);
  return 0;
}
