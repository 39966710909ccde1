# Writes OUTPUT, a C++ source holding every .po file of PO_DIR as bytes,
# for BuiltInPoFiles (console/built_in_po.h). Run at build time, so an edited
# catalogue is built in again.
file(GLOB po_files "${PO_DIR}/*.po")
list(SORT po_files)
set(arrays "")
set(entries "")
set(index 0)
foreach(po IN LISTS po_files)
  get_filename_component(language "${po}" NAME_WE)
  file(READ "${po}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kPo${index}[] = {${bytes}'\\0'};\n")
  string(APPEND entries "      {\"${language}\", {kPo${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "no catalogue in ${PO_DIR}")
endif()
file(WRITE "${OUTPUT}.new" "// Written by src/console/catalogues.cmake from po/*.po: edit those.
#include \"console/built_in_po.h\"

namespace chato {
namespace {
${arrays}}  // namespace

std::span<const BuiltInPo> BuiltInPoFiles() {
  static constexpr BuiltInPo kFiles[] = {
${entries}  };
  return kFiles;
}

}  // namespace chato
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
