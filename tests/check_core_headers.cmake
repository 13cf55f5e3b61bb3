# The portable core (game access and the operations) must not include any
# platform header, so that it builds and is tested on every platform alike.
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/game/*" "${SOURCE_DIR}/src/ops/*")
# The forms and their controller are portable too; only src/ui/win32 is not.
file(GLOB ui_sources "${SOURCE_DIR}/src/ui/*.h" "${SOURCE_DIR}/src/ui/*.cpp")
list(APPEND sources ${ui_sources})
set(failures "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<(windows|win[a-z0-9]*|unistd|fcntl|dlfcn|pthread|X11/[^>]*|sys/[^>]*)\\.h>")
      string(APPEND failures "${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "platform headers in the portable core:\n${failures}")
endif()
