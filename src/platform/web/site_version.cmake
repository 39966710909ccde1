# Writes the service worker (OUT from IN) with the site's files to keep
# offline, each with the SHA-256 of its contents, and a cache name made of
# them.
# Usage: cmake -DSITE_DIR=... -DIN=... -DOUT=... -P site_version.cmake
file(GLOB names RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
list(SORT names)
set(digests "")
set(files "")
foreach(name ${names})
  # The worker itself, and the pack only a page opened from disk reads.
  if(name STREQUAL "sw.js" OR name STREQUAL "chato-disk.js" OR IS_DIRECTORY ${SITE_DIR}/${name})
    continue()
  endif()
  file(SHA256 ${SITE_DIR}/${name} digest)
  string(APPEND digests "${name}:${digest}\n")
  # The page is kept once, as the site's address itself ('./'): a visit to
  # index.html without a network is answered with it all the same.
  if(name STREQUAL "index.html")
    set(CHATO_PAGE_DIGEST ${digest})
  else()
    string(APPEND files "  ['${name}', '${digest}'],\n")
  endif()
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 CHATO_SITE_VERSION)
set(CHATO_SITE_FILES "${files}")
configure_file(${IN} ${OUT} @ONLY)
