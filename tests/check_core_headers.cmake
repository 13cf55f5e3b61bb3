# Keeps the layers apart: data flows ui -> ops -> game -> platform, and the
# platform is reached only through the interfaces that game and ops define.
#  - src/game and src/ops, the portable core, include no platform header and
#    nothing of ui/ or platform/ (and game nothing of ops/), so that the core
#    builds and is tested on every platform alike;
#  - the portable part of src/ui includes no platform header and nothing of
#    platform/ or of a backend;
#  - a backend under src/ui uses the platform only through those interfaces.
set(system_headers "<(windows|win[a-z0-9]*|unistd|fcntl|dlfcn|pthread|X11/[^>]*|xcb/[^>]*|FL/[^>]*|sys/[^>]*)\\.h>")

# check(<files> <pattern> <what>): every include line of the files that
# matches the pattern is a failure.
set(failures "")
function(check files pattern what)
  foreach(source IN LISTS files)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "${pattern}")
        string(APPEND failures "${source}: ${what}: ${line}\n")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE game_sources "${SOURCE_DIR}/src/game/*")
file(GLOB_RECURSE ops_sources "${SOURCE_DIR}/src/ops/*")
file(GLOB ui_sources "${SOURCE_DIR}/src/ui/*.h" "${SOURCE_DIR}/src/ui/*.cpp")
file(GLOB ui_backend_dirs LIST_DIRECTORIES true "${SOURCE_DIR}/src/ui/*")
set(backend_sources "")
foreach(dir IN LISTS ui_backend_dirs)
  if(IS_DIRECTORY "${dir}")
    file(GLOB_RECURSE sources "${dir}/*")
    list(APPEND backend_sources ${sources})
  endif()
endforeach()

set(core_sources ${game_sources} ${ops_sources})
check("${core_sources}" "${system_headers}" "a platform header in the portable core")
check("${core_sources}" "[\"<](ui|platform)/" "the portable core includes the user interface or a platform")
check("${game_sources}" "[\"<]ops/" "game access includes the operations")
check("${ui_sources}" "${system_headers}" "a platform header in the portable user interface")
check("${ui_sources}" "[\"<](platform/|ui/[a-z0-9_]+/)" "the portable user interface includes a platform or a backend")
check("${backend_sources}" "[\"<]platform/" "a user interface backend includes a platform's code")

if(failures)
  message(FATAL_ERROR "the layers are mixed:\n${failures}")
endif()
