# The browser edition's compiler settings, read before any target exists.
#
# em++ runs its JavaScript tools under node, which must find Debian's node
# modules (acorn and friends). Setting NODE_PATH through launchers keeps a
# configured tree buildable with a plain `cmake --build`, whatever the
# caller's environment.
find_path(CHATO_NODE_MODULES acorn PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CHATO_NODE_MODULES)
  message(FATAL_ERROR "acorn not found: install Debian's emscripten (scripts/deps web)")
endif()
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${CHATO_NODE_MODULES})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${CHATO_NODE_MODULES})

# Tests and build tools run under node; this emscripten's output needs the
# experimental fetch of recent node switched off.
find_program(CHATO_NODE NAMES node nodejs REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CHATO_NODE} --no-experimental-fetch)

# The program leaves through an exception (ProgramExit): real C++
# exceptions, in the JavaScript-assisted form that works with ASYNCIFY.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The site is downloaded before the program says a word: every library of
# the browser edition is built for size, not speed (the scenes spend their
# time waiting, never computing). No RTTI: nothing casts or asks a type,
# and the exceptions carry their own.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
add_compile_options(-fno-rtti)
