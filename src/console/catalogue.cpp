/*
 * Parses .po text into patterns with named placeholders and translates whole lines by them. FromPo
 * files every accepted entry twice at the same index, its pattern in patterns_ and its texts in
 * entries_, and Translate relies on that pairing. A lookup runs through Find, which picks the
 * entry, then matches again to collect the placeholder values for the translation.
 * BuiltInCatalogue keeps the parsed catalogues for the program's life, while CaptionText turns a
 * CP850 line into UTF-8 caption text.
 */
#include "console/catalogue.h"

#include <map>

#include "console/built_in_po.h"
#include "console/cp850.h"

namespace chato {

namespace {

// The carriage return counts as blank so that a file with CRLF line ends still shows its empty
// lines and closing quotes.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// A quoted .po string's content, its escapes undone; nothing when the
// line is no quoted string.
std::optional<std::string> Quoted(std::string_view s) {
  s = Trimmed(s);
  // The size check refuses a lone quote, which would otherwise pass as both the opening and the
  // closing one.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::nullopt;
  s = s.substr(1, s.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    switch (const char e = s[++i]) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'a': out.push_back('\a'); break;
      default: out.push_back(e); break;  // \" \\ and the like
    }
  }
  return out;
}

}  // namespace

Catalogue Catalogue::FromPo(std::string_view po) {
  Catalogue catalogue;
  std::string id;
  std::string str;
  std::string* open = nullptr;  // the string continuation lines add to
  bool fuzzy = false;
  bool have_id = false;
  bool have_str = false;
  auto finish = [&] {
    // An empty msgid (the .po header), an untranslated entry and a fuzzy one are all dropped here.
    if (have_id && have_str && !id.empty() && !str.empty() && !fuzzy) {
      catalogue.patterns_.push_back(Parse(id));
      catalogue.entries_.push_back({id, str});
    }
    id.clear();
    str.clear();
    open = nullptr;
    fuzzy = have_id = have_str = false;
  };
  while (!po.empty()) {
    const std::size_t end = po.find('\n');
    const std::string_view line = Trimmed(po.substr(0, end));
    po.remove_prefix(end == std::string_view::npos ? po.size() : end + 1);
    if (line.empty()) {
      finish();
    } else if (line.starts_with("#,")) {
      // An entry already holding its msgstr ends here, before the flag is read, so that "fuzzy"
      // marks the entry that follows.
      if (have_str) finish();
      if (line.find("fuzzy") != std::string_view::npos) fuzzy = true;
    } else if (line.front() == '#') {
      if (have_str) finish();
    } else if (line.starts_with("msgid ")) {
      if (have_id) finish();
      if (auto q = Quoted(line.substr(6))) {
        id = *q;
        have_id = true;
        open = &id;
      }
    } else if (line.starts_with("msgstr ")) {
      if (auto q = Quoted(line.substr(7)); q && have_id) {
        str = *q;
        have_str = true;
        open = &str;
      }
    } else if (line.front() == '"') {
      if (auto q = Quoted(line); q && open) *open += *q;
    } else {
      // Closing the target keeps the quoted lines after an unknown keyword out of the last id or
      // translation.
      open = nullptr;  // msgctxt, plurals: not used by the program's texts
    }
  }
  finish();
  return catalogue;
}

// Pieces alternate literal, name, literal, so literals sit at even indexes and both ends are
// literals, perhaps empty. "Oi, {nome}!" gives "Oi, ", "nome", "!" with literal_size 5. An
// unclosed brace or an empty "{}" stays literal text.
Catalogue::Pattern Catalogue::Parse(std::string_view original) {
  Pattern pattern;
  std::string literal;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const std::size_t close = original[i] == '{' ? original.find('}', i) : std::string_view::npos;
    if (close == std::string_view::npos || close == i + 1) {
      literal.push_back(original[i]);
      continue;
    }
    pattern.literal_size += literal.size();
    pattern.pieces.push_back(std::move(literal));
    literal.clear();
    pattern.pieces.emplace_back(original.substr(i + 1, close - i - 1));
    i = close;
  }
  pattern.literal_size += literal.size();
  pattern.pieces.push_back(std::move(literal));
  return pattern;
}

// Literal pieces must match exactly; each placeholder takes at least one
// character, as few as let the rest match.
bool Catalogue::Match(const Pattern& pattern, std::string_view line, std::vector<std::string>* values) {
  struct Step {
    std::size_t piece;
    std::size_t at;
  };
  auto match_from = [&](auto& self, std::size_t piece, std::size_t at) -> bool {
    const std::string& literal = pattern.pieces[piece];
    if (line.substr(at, literal.size()) != literal) return false;
    at += literal.size();
    if (piece + 1 == pattern.pieces.size()) return at == line.size();
    // A short take is undone when the rest fails: "a{x}b" against "aXbYb" first tries "X", stops
    // short of the line's end, and settles on "XbY".
    for (std::size_t take = 1; at + take <= line.size(); ++take) {
      if (self(self, piece + 2, at + take)) {
        // Values are added as the recursion unwinds, last placeholder first, so inserting at the
        // front restores their order in the pattern.
        if (values) values->insert(values->begin(), std::string(line.substr(at, take)));
        return true;
      }
    }
    return false;
  };
  return match_from(match_from, 0, 0);
}

const Catalogue::Entry* Catalogue::Find(std::string_view line) const {
  const Entry* best = nullptr;
  std::size_t best_size = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Pattern& p = patterns_[i];
    // The pattern with the most literal text wins, and on a tie the earlier entry stays. Testing
    // best first lets a pattern with no literal text be chosen.
    if (best && p.literal_size <= best_size) continue;
    if (!Match(p, line, nullptr)) continue;
    best = &entries_[i];
    best_size = p.literal_size;
  }
  return best;
}

std::optional<std::string> Catalogue::Translate(std::string_view line) const {
  const Entry* entry = Find(line);
  if (!entry) return std::nullopt;
  const Pattern& pattern = patterns_[static_cast<std::size_t>(entry - entries_.data())];
  std::vector<std::string> values;
  Match(pattern, line, &values);
  std::map<std::string, std::string, std::less<>> named;
  // Names are at the odd indexes, hence the step of two against one value each.
  for (std::size_t i = 1, v = 0; i < pattern.pieces.size() && v < values.size(); i += 2, ++v)
    named.emplace(pattern.pieces[i], values[v]);  // a name used twice keeps its first value
  std::string out;
  const std::string_view t = entry->translation;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::size_t close = t[i] == '{' ? t.find('}', i) : std::string_view::npos;
    if (close != std::string_view::npos) {
      if (auto it = named.find(t.substr(i + 1, close - i - 1)); it != named.end()) {
        out += it->second;
        i = close;
        continue;
      }
    }
    // A brace whose name the pattern lacks is copied as it stands. Inserted values are not scanned
    // again, so braces inside them are harmless.
    out.push_back(t[i]);
  }
  return out;
}

std::string CaptionText(std::string_view cp850_line) {
  std::string out;
  bool blank = false;
  for (const char c : Trimmed(cp850_line)) {
    const auto code = static_cast<std::uint8_t>(c);
    // Blocks and shades draw; they say nothing. Blanks in a row (a column
    // lined up, a drawing's gaps) are one space in a caption.
    const bool drawing = code == 0xB0 || code == 0xB1 || code == 0xB2 || (code >= 0xDB && code <= 0xDF);
    if (drawing || c == ' ') {
      // The space is only owed here and written before the next visible character, so none leads
      // or trails, even when the line ends in blocks.
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    AppendUtf8(out, Cp850Glyph(code));
  }
  return out;
}

const Catalogue* BuiltInCatalogue(std::string_view language) {
  // Read once each; an edition may be handed one more as it runs.
  static std::map<std::string, Catalogue, std::less<>> read;
  // The list is walked on every call, so a catalogue that arrives after a failed lookup is still
  // found. Map nodes don't move, so pointers returned earlier stay valid.
  for (const BuiltInPo& po : BuiltInPoFiles())
    if (!read.contains(po.language)) read.emplace(std::string(po.language), Catalogue::FromPo(po.text));
  const auto it = read.find(language);
  return it == read.end() ? nullptr : &it->second;
}

std::vector<std::string_view> BuiltInLanguages() {
  std::vector<std::string_view> out;
  for (const BuiltInPo& po : BuiltInPoFiles()) out.push_back(po.language);
  return out;
}

}  // namespace chato
