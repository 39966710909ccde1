# The documentation's pictures of the screen, drawn by the site's build tool
# from the program and the page's font, as the link preview is: NAME, the
# keys typed (a backslash and r is Enter) and, for a scene that shows itself
# while the speaker plays, how many pauses after the last key to wait.
# `cmake --build --preset web --target pictures` (scripts/pictures) draws
# them into docs/; Docs.Picture.NAME fails when a committed one differs from
# what the program draws now.
set(chato_pictures
    "opening||0"                  # the name question
    "football|Zeca\\r0flu\\rk|1") # the club's banner, white on green

set(draw_pictures)
foreach(picture ${chato_pictures})
  string(REPLACE "|" ";" picture "${picture}")
  list(GET picture 0 name)
  list(GET picture 1 keys)
  list(GET picture 2 pauses)
  set(drawn ${CMAKE_CURRENT_BINARY_DIR}/pictures/${name}.png)
  list(APPEND draw_pictures COMMAND ${CHATO_SITE_TOOL} screen ${PROJECT_SOURCE_DIR}/docs/screen-${name}.png
       ${CHATO_SITE_DIR}/chato.font ${pauses} "${keys}")
  add_test(NAME Docs.Picture.${name}
           COMMAND sh -c "mkdir -p \"$(dirname \"$3\")\" && \"$0\" screen \"$3\" \"$1\" ${pauses} \"$2\" && cmp \"$3\" \"$4\" || { echo \"$4 is not what the program draws now: scripts/pictures draws it again\"; exit 1; }"
                   ${CHATO_SITE_TOOL} ${CHATO_SITE_DIR}/chato.font "${keys}" ${drawn}
                   ${PROJECT_SOURCE_DIR}/docs/screen-${name}.png)
endforeach()
# Drawn every time it is asked for: the program may have changed.
add_custom_target(pictures ${draw_pictures} VERBATIM)
add_dependencies(pictures site)
