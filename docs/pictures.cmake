# The documentation's pictures of the screen, drawn by the site's build tool
# from the program and the page's font, as the link preview is: NAME, the
# keys typed (a backslash and r is Enter) and, for a scene that shows itself
# while the speaker plays, how many pauses after the last key to wait. And
# the animations (GIF): NAME, the keys, and how long after the last key the
# run is shown, in milliseconds of the program's timeline.
# `cmake --build --preset web --target pictures` (scripts/pictures) draws
# them into docs/; Docs.Picture.NAME fails when a committed one differs from
# what the program draws now.
set(chato_pictures
    "opening||0"                  # the name question
    "football|Zeca\\r0flu\\rk|1") # the club's banner, white on green
# The opening typed into, the menu, and topic 5's alarm blinking on red.
set(chato_animations "alarm|Zeca\\r5|4000")

set(draw_pictures)
# One still or animation: `mode` is the site tool's (screen, animation),
# `how` its pauses or the alarm's hold, `file` the committed picture's name.
function(chato_picture mode name keys how file)
  set(drawn ${CMAKE_CURRENT_BINARY_DIR}/pictures/${file})
  set(draw_pictures ${draw_pictures} COMMAND ${CHATO_SITE_TOOL} ${mode} ${PROJECT_SOURCE_DIR}/docs/${file}
      ${CHATO_SITE_DIR}/chato.font ${how} "${keys}" PARENT_SCOPE)
  add_test(NAME Docs.Picture.${name}
           COMMAND sh -c "mkdir -p \"$(dirname \"$3\")\" && \"$0\" ${mode} \"$3\" \"$1\" ${how} \"$2\" && cmp \"$3\" \"$4\" || { echo \"$4 is not what the program draws now: scripts/pictures draws it again\"; exit 1; }"
                   ${CHATO_SITE_TOOL} ${CHATO_SITE_DIR}/chato.font "${keys}" ${drawn}
                   ${PROJECT_SOURCE_DIR}/docs/${file})
endfunction()
foreach(picture ${chato_pictures})
  string(REPLACE "|" ";" picture "${picture}")
  list(GET picture 0 name)
  list(GET picture 1 keys)
  list(GET picture 2 pauses)
  chato_picture(screen ${name} "${keys}" ${pauses} screen-${name}.png)
endforeach()
# Drawn every time it is asked for: the program may have changed.
foreach(animation ${chato_animations})
  string(REPLACE "|" ";" animation "${animation}")
  list(GET animation 0 name)
  list(GET animation 1 keys)
  list(GET animation 2 hold)
  chato_picture(animation ${name} "${keys}" ${hold} run-${name}.gif)
endforeach()
add_custom_target(pictures ${draw_pictures} VERBATIM)
add_dependencies(pictures site)
