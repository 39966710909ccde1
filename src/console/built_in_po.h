// The .po files of po/ as the build puts them into the program
// (catalogues.cmake writes the definition of BuiltInPoFiles).
#pragma once

#include <span>
#include <string_view>

namespace chato {

struct BuiltInPo {
  std::string_view language;  // the file's name: po/<language>.po
  std::string_view text;
};
std::span<const BuiltInPo> BuiltInPoFiles();

}  // namespace chato
