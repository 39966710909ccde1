// What a link to a conversation is, for both editions: the page's address
// and a fragment, #r=DATA (the record's bytes as base64url, never sent to
// a server), with &t=SECONDS to start the replay at that moment. The
// terminal takes the same link, the fragment alone or the bare DATA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/format.h"

namespace chato {

// A record's text: base64url without padding, safe in a link's fragment.
std::string RecordText(std::string_view bytes);
std::optional<std::string> RecordBytes(std::string_view text);

// The fragment of a link to a record (without the '#'); `subtitles`, a
// language, opens it with the subtitles in that language on.
std::string LinkFragment(std::string_view record_bytes, std::uint32_t start_seconds = 0,
                         std::string_view subtitles = {});

// What a link, a fragment or a record's text gives: the record's text and
// where the replay starts, in seconds.
struct RecordLink {
  std::string data;
  std::uint32_t start_seconds = 0;
  std::string subtitles;  // &sub=LANG: the language to show subtitles in, if any
};
// Empty `error` on success; the message otherwise.
struct ParsedLink {
  RecordLink link;
  std::string error;
};
// A start past this is no moment of any conversation.
inline constexpr std::uint32_t kMaxStartSeconds = 24 * 3600;
ParsedLink ParseRecordLink(std::string_view text);
// Whether a page's fragment (after the '#') is a link to a record at all,
// rather than some other fragment the page was opened with.
bool FragmentNamesARecord(std::string_view fragment);
// A link's text all the way to a record, or the one reason it is refused;
// where it starts and the subtitles it asks for, when wanted.
DecodedRecord DecodeRecordLink(std::string_view text, std::uint32_t* start_seconds = nullptr,
                               std::string* subtitles = nullptr);

}  // namespace chato
