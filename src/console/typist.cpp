/*
 * Turns typed or pasted Unicode characters, one per call, into code page 850 key bytes appended to
 * a queue. A character the code page has goes in as its own byte; another letter is looked up in a
 * sorted table that spells it with one or two bytes; what neither knows is dropped without a
 * trace. A combining accent adds no byte of its own: it rewrites the last byte queued when a
 * second sorted table has that letter and accent as one character. The calls are tied together by
 * last_, which remembers the byte an accent may still change, so characters must arrive in typing
 * order, each letter before its accents.
 */
#include "console/typist.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "console/cp850.h"

namespace chato {
namespace {

// Letters outside the code page, each with the nearest letters inside it
// (code page 850 codes): the letter without its accents, or with those of
// them the code page has; a ligature as its letters; a full-width letter
// as itself. Sorted by character. Held in place, in the fewest bytes
// (every letter is in the Basic Multilingual Plane, spelled in one or two
// codes): the table is in the page's download.
struct Spelling {
  // The search key. The table must stay in ascending order of this field, since Type() finds
  // entries by binary search. Sixteen bits hold every entry, and a larger code point in the braces
  // would be a narrowing error at compile time.
  char16_t ch;
  // One or two code page bytes and the terminating zero that ends the copying loop in Type().
  // Three letters would leave no room for the zero, and the compiler rejects such a literal. These
  // are code page bytes, not Unicode: "\x9A" stands for the single byte 0x9A.
  char codes[3];
};
// Made from Unicode's decompositions (NFKD, each base letter recomposed
// with as many of its marks as the code page has), with the letters
// Unicode does not decompose (a stroke, a hook, a bar) spelled by hand.
constexpr Spelling kSpellings[] = {
    {0x0100, "A"},    {0x0101, "a"},    {0x0102, "A"},    {0x0103, "a"},    {0x0104, "A"},
    {0x0105, "a"},    {0x0106, "C"},    {0x0107, "c"},    {0x0108, "C"},    {0x0109, "c"},
    {0x010A, "C"},    {0x010B, "c"},    {0x010C, "C"},    {0x010D, "c"},    {0x010E, "D"},
    {0x010F, "d"},    {0x0110, "D"},    {0x0111, "d"},    {0x0112, "E"},    {0x0113, "e"},
    {0x0114, "E"},    {0x0115, "e"},    {0x0116, "E"},    {0x0117, "e"},    {0x0118, "E"},
    {0x0119, "e"},    {0x011A, "E"},    {0x011B, "e"},    {0x011C, "G"},    {0x011D, "g"},
    {0x011E, "G"},    {0x011F, "g"},    {0x0120, "G"},    {0x0121, "g"},    {0x0122, "G"},
    {0x0123, "g"},    {0x0124, "H"},    {0x0125, "h"},    {0x0126, "H"},    {0x0127, "h"},
    {0x0128, "I"},    {0x0129, "i"},    {0x012A, "I"},    {0x012B, "i"},    {0x012C, "I"},
    {0x012D, "i"},    {0x012E, "I"},    {0x012F, "i"},    {0x0130, "I"},    {0x0132, "IJ"},
    {0x0133, "ij"},   {0x0134, "J"},    {0x0135, "j"},    {0x0136, "K"},    {0x0137, "k"},
    {0x0138, "q"},    {0x0139, "L"},    {0x013A, "l"},    {0x013B, "L"},    {0x013C, "l"},
    {0x013D, "L"},    {0x013E, "l"},    {0x013F, "L"},    {0x0140, "l"},    {0x0141, "L"},
    {0x0142, "l"},    {0x0143, "N"},    {0x0144, "n"},    {0x0145, "N"},    {0x0146, "n"},
    {0x0147, "N"},    {0x0148, "n"},    {0x014A, "N"},    {0x014B, "n"},    {0x014C, "O"},
    {0x014D, "o"},    {0x014E, "O"},    {0x014F, "o"},    {0x0150, "O"},    {0x0151, "o"},
    {0x0152, "OE"},   {0x0153, "oe"},   {0x0154, "R"},    {0x0155, "r"},    {0x0156, "R"},
    {0x0157, "r"},    {0x0158, "R"},    {0x0159, "r"},    {0x015A, "S"},    {0x015B, "s"},
    {0x015C, "S"},    {0x015D, "s"},    {0x015E, "S"},    {0x015F, "s"},    {0x0160, "S"},
    {0x0161, "s"},    {0x0162, "T"},    {0x0163, "t"},    {0x0164, "T"},    {0x0165, "t"},
    {0x0166, "T"},    {0x0167, "t"},    {0x0168, "U"},    {0x0169, "u"},    {0x016A, "U"},
    {0x016B, "u"},    {0x016C, "U"},    {0x016D, "u"},    {0x016E, "U"},    {0x016F, "u"},
    {0x0170, "U"},    {0x0171, "u"},    {0x0172, "U"},    {0x0173, "u"},    {0x0174, "W"},
    {0x0175, "w"},    {0x0176, "Y"},    {0x0177, "y"},    {0x0178, "Y"},    {0x0179, "Z"},
    {0x017A, "z"},    {0x017B, "Z"},    {0x017C, "z"},    {0x017D, "Z"},    {0x017E, "z"},
    {0x017F, "s"},    {0x0180, "b"},    {0x0181, "B"},    {0x0187, "C"},    {0x0188, "c"},
    {0x018A, "D"},    {0x0191, "F"},    {0x0193, "G"},    {0x0197, "I"},    {0x0198, "K"},
    {0x0199, "k"},    {0x019A, "l"},    {0x019D, "N"},    {0x019E, "n"},    {0x01A0, "O"},
    {0x01A1, "o"},    {0x01A4, "P"},    {0x01A5, "p"},    {0x01AB, "t"},    {0x01AC, "T"},
    {0x01AD, "t"},    {0x01AE, "T"},    {0x01AF, "U"},    {0x01B0, "u"},    {0x01B2, "V"},
    {0x01B3, "Y"},    {0x01B4, "y"},    {0x01B5, "Z"},    {0x01B6, "z"},    {0x01C4, "DZ"},
    {0x01C5, "Dz"},   {0x01C6, "dz"},   {0x01C7, "LJ"},   {0x01C8, "Lj"},   {0x01C9, "lj"},
    {0x01CA, "NJ"},   {0x01CB, "Nj"},   {0x01CC, "nj"},   {0x01CD, "A"},    {0x01CE, "a"},
    {0x01CF, "I"},    {0x01D0, "i"},    {0x01D1, "O"},    {0x01D2, "o"},    {0x01D3, "U"},
    {0x01D4, "u"},    {0x01D5, "\x9A"}, {0x01D6, "\x81"}, {0x01D7, "\x9A"}, {0x01D8, "\x81"},
    {0x01D9, "\x9A"}, {0x01DA, "\x81"}, {0x01DB, "\x9A"}, {0x01DC, "\x81"}, {0x01DE, "\x8E"},
    {0x01DF, "\x84"}, {0x01E0, "A"},    {0x01E1, "a"},    {0x01E2, "\x92"}, {0x01E3, "\x91"},
    {0x01E6, "G"},    {0x01E7, "g"},    {0x01E8, "K"},    {0x01E9, "k"},    {0x01EA, "O"},
    {0x01EB, "o"},    {0x01EC, "O"},    {0x01ED, "o"},    {0x01F0, "j"},    {0x01F1, "DZ"},
    {0x01F2, "Dz"},   {0x01F3, "dz"},   {0x01F4, "G"},    {0x01F5, "g"},    {0x01F8, "N"},
    {0x01F9, "n"},    {0x01FA, "\x8F"}, {0x01FB, "\x86"}, {0x01FC, "\x92"}, {0x01FD, "\x91"},
    {0x01FE, "\x9D"}, {0x01FF, "\x9B"}, {0x0200, "A"},    {0x0201, "a"},    {0x0202, "A"},
    {0x0203, "a"},    {0x0204, "E"},    {0x0205, "e"},    {0x0206, "E"},    {0x0207, "e"},
    {0x0208, "I"},    {0x0209, "i"},    {0x020A, "I"},    {0x020B, "i"},    {0x020C, "O"},
    {0x020D, "o"},    {0x020E, "O"},    {0x020F, "o"},    {0x0210, "R"},    {0x0211, "r"},
    {0x0212, "R"},    {0x0213, "r"},    {0x0214, "U"},    {0x0215, "u"},    {0x0216, "U"},
    {0x0217, "u"},    {0x0218, "S"},    {0x0219, "s"},    {0x021A, "T"},    {0x021B, "t"},
    {0x021E, "H"},    {0x021F, "h"},    {0x0224, "Z"},    {0x0225, "z"},    {0x0226, "A"},
    {0x0227, "a"},    {0x0228, "E"},    {0x0229, "e"},    {0x022A, "\x99"}, {0x022B, "\x94"},
    {0x022C, "\xE5"}, {0x022D, "\xE4"}, {0x022E, "O"},    {0x022F, "o"},    {0x0230, "O"},
    {0x0231, "o"},    {0x0232, "Y"},    {0x0233, "y"},    {0x0234, "l"},    {0x0235, "n"},
    {0x0236, "t"},    {0x0237, "j"},    {0x023A, "A"},    {0x023B, "C"},    {0x023C, "c"},
    {0x023D, "L"},    {0x023E, "T"},    {0x023F, "s"},    {0x0240, "z"},    {0x0243, "B"},
    {0x0244, "U"},    {0x0246, "E"},    {0x0247, "e"},    {0x0248, "J"},    {0x0249, "j"},
    {0x024C, "R"},    {0x024D, "r"},    {0x024E, "Y"},    {0x024F, "y"},    {0x1E00, "A"},
    {0x1E01, "a"},    {0x1E02, "B"},    {0x1E03, "b"},    {0x1E04, "B"},    {0x1E05, "b"},
    {0x1E06, "B"},    {0x1E07, "b"},    {0x1E08, "\x80"}, {0x1E09, "\x87"}, {0x1E0A, "D"},
    {0x1E0B, "d"},    {0x1E0C, "D"},    {0x1E0D, "d"},    {0x1E0E, "D"},    {0x1E0F, "d"},
    {0x1E10, "D"},    {0x1E11, "d"},    {0x1E12, "D"},    {0x1E13, "d"},    {0x1E14, "E"},
    {0x1E15, "e"},    {0x1E16, "E"},    {0x1E17, "e"},    {0x1E18, "E"},    {0x1E19, "e"},
    {0x1E1A, "E"},    {0x1E1B, "e"},    {0x1E1C, "E"},    {0x1E1D, "e"},    {0x1E1E, "F"},
    {0x1E1F, "f"},    {0x1E20, "G"},    {0x1E21, "g"},    {0x1E22, "H"},    {0x1E23, "h"},
    {0x1E24, "H"},    {0x1E25, "h"},    {0x1E26, "H"},    {0x1E27, "h"},    {0x1E28, "H"},
    {0x1E29, "h"},    {0x1E2A, "H"},    {0x1E2B, "h"},    {0x1E2C, "I"},    {0x1E2D, "i"},
    {0x1E2E, "\xD8"}, {0x1E2F, "\x8B"}, {0x1E30, "K"},    {0x1E31, "k"},    {0x1E32, "K"},
    {0x1E33, "k"},    {0x1E34, "K"},    {0x1E35, "k"},    {0x1E36, "L"},    {0x1E37, "l"},
    {0x1E38, "L"},    {0x1E39, "l"},    {0x1E3A, "L"},    {0x1E3B, "l"},    {0x1E3C, "L"},
    {0x1E3D, "l"},    {0x1E3E, "M"},    {0x1E3F, "m"},    {0x1E40, "M"},    {0x1E41, "m"},
    {0x1E42, "M"},    {0x1E43, "m"},    {0x1E44, "N"},    {0x1E45, "n"},    {0x1E46, "N"},
    {0x1E47, "n"},    {0x1E48, "N"},    {0x1E49, "n"},    {0x1E4A, "N"},    {0x1E4B, "n"},
    {0x1E4C, "\xE5"}, {0x1E4D, "\xE4"}, {0x1E4E, "\xE5"}, {0x1E4F, "\xE4"}, {0x1E50, "O"},
    {0x1E51, "o"},    {0x1E52, "O"},    {0x1E53, "o"},    {0x1E54, "P"},    {0x1E55, "p"},
    {0x1E56, "P"},    {0x1E57, "p"},    {0x1E58, "R"},    {0x1E59, "r"},    {0x1E5A, "R"},
    {0x1E5B, "r"},    {0x1E5C, "R"},    {0x1E5D, "r"},    {0x1E5E, "R"},    {0x1E5F, "r"},
    {0x1E60, "S"},    {0x1E61, "s"},    {0x1E62, "S"},    {0x1E63, "s"},    {0x1E64, "S"},
    {0x1E65, "s"},    {0x1E66, "S"},    {0x1E67, "s"},    {0x1E68, "S"},    {0x1E69, "s"},
    {0x1E6A, "T"},    {0x1E6B, "t"},    {0x1E6C, "T"},    {0x1E6D, "t"},    {0x1E6E, "T"},
    {0x1E6F, "t"},    {0x1E70, "T"},    {0x1E71, "t"},    {0x1E72, "U"},    {0x1E73, "u"},
    {0x1E74, "U"},    {0x1E75, "u"},    {0x1E76, "U"},    {0x1E77, "u"},    {0x1E78, "U"},
    {0x1E79, "u"},    {0x1E7A, "U"},    {0x1E7B, "u"},    {0x1E7C, "V"},    {0x1E7D, "v"},
    {0x1E7E, "V"},    {0x1E7F, "v"},    {0x1E80, "W"},    {0x1E81, "w"},    {0x1E82, "W"},
    {0x1E83, "w"},    {0x1E84, "W"},    {0x1E85, "w"},    {0x1E86, "W"},    {0x1E87, "w"},
    {0x1E88, "W"},    {0x1E89, "w"},    {0x1E8A, "X"},    {0x1E8B, "x"},    {0x1E8C, "X"},
    {0x1E8D, "x"},    {0x1E8E, "Y"},    {0x1E8F, "y"},    {0x1E90, "Z"},    {0x1E91, "z"},
    {0x1E92, "Z"},    {0x1E93, "z"},    {0x1E94, "Z"},    {0x1E95, "z"},    {0x1E96, "h"},
    {0x1E97, "t"},    {0x1E98, "w"},    {0x1E99, "y"},    {0x1E9B, "s"},    {0x1E9E, "\xE1"},
    {0x1EA0, "A"},    {0x1EA1, "a"},    {0x1EA2, "A"},    {0x1EA3, "a"},    {0x1EA4, "\xB6"},
    {0x1EA5, "\x83"}, {0x1EA6, "\xB6"}, {0x1EA7, "\x83"}, {0x1EA8, "\xB6"}, {0x1EA9, "\x83"},
    {0x1EAA, "\xB6"}, {0x1EAB, "\x83"}, {0x1EAC, "A"},    {0x1EAD, "a"},    {0x1EAE, "A"},
    {0x1EAF, "a"},    {0x1EB0, "A"},    {0x1EB1, "a"},    {0x1EB2, "A"},    {0x1EB3, "a"},
    {0x1EB4, "A"},    {0x1EB5, "a"},    {0x1EB6, "A"},    {0x1EB7, "a"},    {0x1EB8, "E"},
    {0x1EB9, "e"},    {0x1EBA, "E"},    {0x1EBB, "e"},    {0x1EBC, "E"},    {0x1EBD, "e"},
    {0x1EBE, "\xD2"}, {0x1EBF, "\x88"}, {0x1EC0, "\xD2"}, {0x1EC1, "\x88"}, {0x1EC2, "\xD2"},
    {0x1EC3, "\x88"}, {0x1EC4, "\xD2"}, {0x1EC5, "\x88"}, {0x1EC6, "E"},    {0x1EC7, "e"},
    {0x1EC8, "I"},    {0x1EC9, "i"},    {0x1ECA, "I"},    {0x1ECB, "i"},    {0x1ECC, "O"},
    {0x1ECD, "o"},    {0x1ECE, "O"},    {0x1ECF, "o"},    {0x1ED0, "\xE2"}, {0x1ED1, "\x93"},
    {0x1ED2, "\xE2"}, {0x1ED3, "\x93"}, {0x1ED4, "\xE2"}, {0x1ED5, "\x93"}, {0x1ED6, "\xE2"},
    {0x1ED7, "\x93"}, {0x1ED8, "O"},    {0x1ED9, "o"},    {0x1EDA, "O"},    {0x1EDB, "o"},
    {0x1EDC, "O"},    {0x1EDD, "o"},    {0x1EDE, "O"},    {0x1EDF, "o"},    {0x1EE0, "O"},
    {0x1EE1, "o"},    {0x1EE2, "O"},    {0x1EE3, "o"},    {0x1EE4, "U"},    {0x1EE5, "u"},
    {0x1EE6, "U"},    {0x1EE7, "u"},    {0x1EE8, "U"},    {0x1EE9, "u"},    {0x1EEA, "U"},
    {0x1EEB, "u"},    {0x1EEC, "U"},    {0x1EED, "u"},    {0x1EEE, "U"},    {0x1EEF, "u"},
    {0x1EF0, "U"},    {0x1EF1, "u"},    {0x1EF2, "Y"},    {0x1EF3, "y"},    {0x1EF4, "Y"},
    {0x1EF5, "y"},    {0x1EF6, "Y"},    {0x1EF7, "y"},    {0x1EF8, "Y"},    {0x1EF9, "y"},
    {0xFB00, "ff"},   {0xFB01, "fi"},   {0xFB02, "fl"},   {0xFB05, "st"},   {0xFB06, "st"},
    {0xFF21, "A"},    {0xFF22, "B"},    {0xFF23, "C"},    {0xFF24, "D"},    {0xFF25, "E"},
    {0xFF26, "F"},    {0xFF27, "G"},    {0xFF28, "H"},    {0xFF29, "I"},    {0xFF2A, "J"},
    {0xFF2B, "K"},    {0xFF2C, "L"},    {0xFF2D, "M"},    {0xFF2E, "N"},    {0xFF2F, "O"},
    {0xFF30, "P"},    {0xFF31, "Q"},    {0xFF32, "R"},    {0xFF33, "S"},    {0xFF34, "T"},
    {0xFF35, "U"},    {0xFF36, "V"},    {0xFF37, "W"},    {0xFF38, "X"},    {0xFF39, "Y"},
    {0xFF3A, "Z"},    {0xFF41, "a"},    {0xFF42, "b"},    {0xFF43, "c"},    {0xFF44, "d"},
    {0xFF45, "e"},    {0xFF46, "f"},    {0xFF47, "g"},    {0xFF48, "h"},    {0xFF49, "i"},
    {0xFF4A, "j"},    {0xFF4B, "k"},    {0xFF4C, "l"},    {0xFF4D, "m"},    {0xFF4E, "n"},
    {0xFF4F, "o"},    {0xFF50, "p"},    {0xFF51, "q"},    {0xFF52, "r"},    {0xFF53, "s"},
    {0xFF54, "t"},    {0xFF55, "u"},    {0xFF56, "v"},    {0xFF57, "w"},    {0xFF58, "x"},
    {0xFF59, "y"},    {0xFF5A, "z"},
};

// A letter and a combining accent that the code page has as one character.
struct Accented {
  // The bare letter as a Unicode character, the first sort key. The entries hold only unaccented
  // letters, so a character that already carries an accent matches nothing here and cannot take a
  // second one.
  char32_t letter;
  // The combining mark as it arrives after its letter in decomposed text, for example 0x0301 for
  // an acute. It is the second sort key, so the marks of one letter stand next to each other in
  // ascending order.
  char32_t accent;
  // The byte that replaces the bare letter's in the queue. It takes no part in the ordering, which
  // lets a search pass 0 here.
  std::uint8_t code;
};
// Sorted by letter, then accent.
constexpr Accented kAccented[] = {
    {U'A', 0x0300, 0xB7}, {U'A', 0x0301, 0xB5}, {U'A', 0x0302, 0xB6}, {U'A', 0x0303, 0xC7},
    {U'A', 0x0308, 0x8E}, {U'A', 0x030A, 0x8F}, {U'C', 0x0327, 0x80}, {U'E', 0x0300, 0xD4},
    {U'E', 0x0301, 0x90}, {U'E', 0x0302, 0xD2}, {U'E', 0x0308, 0xD3}, {U'I', 0x0300, 0xDE},
    {U'I', 0x0301, 0xD6}, {U'I', 0x0302, 0xD7}, {U'I', 0x0308, 0xD8}, {U'N', 0x0303, 0xA5},
    {U'O', 0x0300, 0xE3}, {U'O', 0x0301, 0xE0}, {U'O', 0x0302, 0xE2}, {U'O', 0x0303, 0xE5},
    {U'O', 0x0308, 0x99}, {U'U', 0x0300, 0xEB}, {U'U', 0x0301, 0xE9}, {U'U', 0x0302, 0xEA},
    {U'U', 0x0308, 0x9A}, {U'Y', 0x0301, 0xED}, {U'a', 0x0300, 0x85}, {U'a', 0x0301, 0xA0},
    {U'a', 0x0302, 0x83}, {U'a', 0x0303, 0xC6}, {U'a', 0x0308, 0x84}, {U'a', 0x030A, 0x86},
    {U'c', 0x0327, 0x87}, {U'e', 0x0300, 0x8A}, {U'e', 0x0301, 0x82}, {U'e', 0x0302, 0x88},
    {U'e', 0x0308, 0x89}, {U'i', 0x0300, 0x8D}, {U'i', 0x0301, 0xA1}, {U'i', 0x0302, 0x8C},
    {U'i', 0x0308, 0x8B}, {U'n', 0x0303, 0xA4}, {U'o', 0x0300, 0x95}, {U'o', 0x0301, 0xA2},
    {U'o', 0x0302, 0x93}, {U'o', 0x0303, 0xE4}, {U'o', 0x0308, 0x94}, {U'u', 0x0300, 0x97},
    {U'u', 0x0301, 0xA3}, {U'u', 0x0302, 0x96}, {U'u', 0x0308, 0x81}, {U'y', 0x0301, 0xEC},
    {U'y', 0x0308, 0x98},
};

// The binary search in Type() would miss letters in an unordered table, so an entry put in the
// wrong place stops the build. Equal neighbours still count as sorted: a second entry for the same
// character would compile, but the search would always stop at the first.
static_assert(std::is_sorted(std::begin(kSpellings), std::end(kSpellings),
                             [](const Spelling& a, const Spelling& b) { return a.ch < b.ch; }));
// Orders by letter and, for the same letter, by accent: {U'A', 0x030A} comes before {U'C',
// 0x0327}, although its accent is the smaller number. The check below and the search in Type()
// share this function, so the order that is checked is the order that is searched.
constexpr bool Before(const Accented& a, const Accented& b) {
  return a.letter != b.letter ? a.letter < b.letter : a.accent < b.accent;
}
static_assert(std::is_sorted(std::begin(kAccented), std::end(kAccented), Before));

}  // namespace

// Handles one character and may append no byte, one or two, or change the byte at the back.
// Accents are dealt with first and never reach the two lookups below. For the rest the code page
// is asked before the spellings, so a letter it has keeps its accents and only the others are
// simplified. The caller passes the queue each time, and bytes may have been taken from it or
// added since the last call; the accent branch checks for that.
void Typist::Type(char32_t ch, std::deque<std::uint8_t>& keys) {
  if (IsAccent(ch)) {
    // An accent needs a letter that can still be changed. It is dropped when the last character
    // went in as a spelling or was unknown (last_ is 0), when the queue has been emptied since, or
    // when another byte now stands at the back. The test for an empty queue must come before
    // back(), which has no meaning on an empty deque.
    if (last_ == 0 || keys.empty() || keys.back() != last_) return;
    // last_ is a code page byte while the table is keyed by Unicode letters, so the byte is turned
    // back into its character first.
    const char32_t letter = Cp850Glyph(last_);
    const auto* end = std::end(kAccented);
    // An 'e' (0x65) followed by 0x0301 finds {U'e', 0x0301, 0x82}, and the 0x65 at the back
    // becomes 0x82. The search gives the first entry not before the one asked for, which may be
    // another pair or the end, hence the three tests that follow.
    const auto* it = std::lower_bound(std::begin(kAccented), end, Accented{letter, ch, 0}, Before);
    // Without the pair the letter stays as it is, and may take another accent.
    if (it != end && it->letter == letter && it->accent == ch) keys.back() = last_ = it->code;
    // Leaves whether or not a pair was found. Going on would clear last_, and a later accent could
    // no longer reach the letter.
    return;
  }
  // Forgets the earlier letter before any lookup, so only the code page branch sets it again.
  // After a spelled or dropped character, an accent therefore cannot land on a letter typed before
  // it.
  last_ = 0;
  if (const auto code = Cp850FromUnicode(ch)) {
    keys.push_back(*code);
    // Kept for any character, digits and signs included: those have no entry in kAccented, so an
    // accent after them changes nothing.
    last_ = *code;
    return;
  }
  const auto* end = std::end(kSpellings);
  // Compares at the full width of ch. Cut to sixteen bits, 0x10100 would pass for 0x0100 and type
  // an "A"; as it is, anything above 0xFF5A runs to the end of the table and is dropped.
  const auto* it = std::lower_bound(std::begin(kSpellings), end, ch,
                                    [](const Spelling& s, char32_t c) { return s.ch < c; });
  // The search stops at the next larger entry when the character is absent: 0x0149 lands on
  // 0x014A, and without the second test would be typed as "N".
  if (it == end || it->ch != ch) return;
  // Queues the spelling in reading order, so 0x0132 gives 'I' and then 'J'. The cast keeps codes
  // above 0x7F right where char is signed. last_ stays 0, so 0x0142 followed by 0x0301 remains a
  // plain 'l'.
  for (const char* c = it->codes; *c != '\0'; ++c) keys.push_back(static_cast<std::uint8_t>(*c));
}

}  // namespace chato
