// The subtitles' catalogues: gettext's .po text, read here without
// gettext, so both editions and the tests read the same catalogue the same
// way. A catalogue's original texts hold the values the program fills in
// (the user's name, a volume label) as {placeholders}; a written line
// finds its entry by matching the literal parts and takes the placeholders'
// values into the translation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chato {

class Catalogue {
 public:
  struct Entry {
    std::string original;     // msgid
    std::string translation;  // msgstr
  };

  // Reads a .po file's text. Fuzzy, untranslated and header entries are
  // left out, as gettext leaves them; what cannot be read is skipped.
  static Catalogue FromPo(std::string_view po);

  // The entry a line (UTF-8, no line end) is, the one whose literal parts
  // cover most of it where several match; null when none does.
  const Entry* Find(std::string_view line) const;
  // The translation of a line with its placeholders filled; nothing when the
  // catalogue has no entry for it.
  std::optional<std::string> Translate(std::string_view line) const;

  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  struct Pattern {
    std::vector<std::string> pieces;  // literal, placeholder, literal, ... (odd indices are names)
    std::size_t literal_size = 0;
  };
  static Pattern Parse(std::string_view original);
  static bool Match(const Pattern& pattern, std::string_view line, std::vector<std::string>* values);

  std::vector<Entry> entries_;
  std::vector<Pattern> patterns_;
};

// A line as the screen shows it (code page 850), as the catalogue has it:
// UTF-8, blanks at either end dropped and blanks in a row made one, the
// blocks of a drawing left out.
std::string CaptionText(std::string_view cp850_line);

// The catalogues built into the program, by language ("en"); null for a
// language it has none of.
const Catalogue* BuiltInCatalogue(std::string_view language);
// Their languages, in order, for the help and the messages.
std::vector<std::string_view> BuiltInLanguages();

}  // namespace chato
