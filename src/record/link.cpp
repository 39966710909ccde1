/*
 * Writes a record as the fragment of a link and reads such text back. DecodeRecordLink runs the
 * whole way: ParseRecordLink splits the text into fields, RecordBytes undoes the base64url, and
 * DecodeRecord reads the bytes. The first step to fail gives the message.
 */
#include "record/link.h"

#include <charconv>

#include "record/codecs.h"

namespace chato {

std::string RecordText(std::string_view bytes) { return codecs::Base64Encode(bytes); }

std::optional<std::string> RecordBytes(std::string_view text) { return codecs::Base64UrlDecode(text); }

std::string LinkFragment(std::string_view record_bytes, std::uint32_t start_seconds,
                         std::string_view subtitles) {
  std::string fragment = "r=" + RecordText(record_bytes);
  if (start_seconds > 0) fragment += "&t=" + std::to_string(start_seconds);
  if (!subtitles.empty()) fragment += "&sub=" + std::string(subtitles);
  return fragment;
}

namespace {

// A language's name as a link carries it: a few small letters, or nothing.
std::string LanguageOf(std::string_view value) {
  // A value such as "pt-BR" gives nothing, for its hyphen and capitals.
  if (value.empty() || value.size() > 8) return {};
  for (const char c : value)
    if (c < 'a' || c > 'z') return {};
  return std::string(value);
}

}  // namespace

ParsedLink ParseRecordLink(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  ParsedLink parsed;
  // Base64url makes a record a third longer, so twice the limit leaves ample room for the page's
  // address and the other fields.
  if (text.size() > kMaxRecordBytes * 2) {
    parsed.error = "a gravacao e grande demais";
    return parsed;
  }
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(hash + 1);
  // Base64url without padding has no '=', so text without one is taken whole as the data.
  const bool fields = text.find('=') != std::string_view::npos;
  if (!fields) {
    parsed.link.data = std::string(text);
  } else {
    bool have_data = false;
    while (!text.empty()) {
      const std::size_t amp = text.find('&');
      const std::string_view field = text.substr(0, amp);
      text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
      // Fields may come in any order; a repeated one replaces the earlier, and unknown ones are
      // skipped.
      if (field.starts_with("r=")) {
        parsed.link.data = std::string(field.substr(2));
        have_data = true;
      } else if (field.starts_with("t=")) {
        const std::string_view number = field.substr(2);
        std::uint32_t seconds = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), seconds);
        // The end test refuses "12s", where from_chars would stop after 12 and report success.
        if (number.empty() || ec != std::errc{} || end != number.data() + number.size() ||
            seconds > kMaxStartSeconds) {
          parsed.error = "o momento do link (t=) nao e um numero de segundos de 0 a 86400";
          return parsed;
        }
        parsed.link.start_seconds = seconds;
      } else if (field.starts_with("sub=")) {
        // Something else there is no language: the link plays without.
        parsed.link.subtitles = LanguageOf(field.substr(4));
      }
    }
    if (!have_data) {
      parsed.error = "o link nao tem gravacao (r=)";
      return parsed;
    }
  }
  if (parsed.link.data.empty()) parsed.error = "a gravacao esta vazia";
  return parsed;
}

bool FragmentNamesARecord(std::string_view fragment) {
  if (!fragment.empty() && fragment.front() == '#') fragment.remove_prefix(1);
  // The '&' keeps a field whose name merely ends in r, as in "bar=1", from counting.
  return fragment.starts_with("r=") || fragment.find("&r=") != std::string_view::npos;
}

DecodedRecord DecodeRecordLink(std::string_view text, std::uint32_t* start_seconds, std::string* subtitles) {
  const ParsedLink parsed = ParseRecordLink(text);
  if (!parsed.error.empty()) return DecodedRecord{std::nullopt, parsed.error, 0};
  const auto bytes = RecordBytes(parsed.link.data);
  if (!bytes) return DecodedRecord{std::nullopt, "isto nao e uma gravacao do chato", 0};
  // These are set once the text decodes, before the record itself is checked, so they can be
  // filled in even when the result is a refusal.
  if (start_seconds) *start_seconds = parsed.link.start_seconds;
  if (subtitles) *subtitles = parsed.link.subtitles;
  return DecodeRecord(*bytes);
}

}  // namespace chato
