// Records from outside (a file, a pasted link): the decoder refuses what it
// cannot read with a reason and never reads past what it was given; what it
// accepts is a record it would write again the same, places in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/format.h"
#include "record/link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const chato::DecodedRecord& d : {chato::DecodeRecord(bytes), chato::DecodeRecordLink(bytes)}) {
    if (d.record.has_value() == !d.error.empty()) std::abort();
    if (!d.record) continue;
    const chato::Record& r = *d.record;
    for (std::size_t i = 1; i < r.keys.size(); ++i)
      if (r.keys[i].place < r.keys[i - 1].place) std::abort();
    const std::string again = chato::EncodeRecord(r);
    const chato::DecodedRecord back = chato::DecodeRecord(again);
    if (!back.record || back.record->keys != r.keys || back.record->word != r.word ||
        back.record->readings.size() != r.readings.size() || back.record->answers != r.answers)
      std::abort();
  }
  // The text form goes both ways for any bytes.
  if (chato::RecordBytes(chato::RecordText(bytes)) != std::string(bytes)) std::abort();
  return 0;
}
