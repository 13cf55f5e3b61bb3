# The Windows programs that the Linux tests and benchmark run under Wine:
# gamesim.exe, quellmark.exe and quellmark_wine_cycle.exe. By default they
# come from the windows preset's build tree, build/windows: the Linux build
# configures that tree if nobody has yet and builds the three programs in it
# (cmake/build_windows_programs.cmake), so that the linux presets stand on
# their own and a run of every preset builds them once. Paths given
# elsewhere are used as they are, and must exist.
set(quellmark_windows_build "${PROJECT_SOURCE_DIR}/build/windows")
set(QUELLMARK_GAMESIM_EXE "${quellmark_windows_build}/tools/gamesim/gamesim.exe"
    CACHE FILEPATH "gamesim.exe of the Windows build, for the Linux end-to-end tests")
set(QUELLMARK_QUELLMARK_EXE "${quellmark_windows_build}/src/quellmark.exe"
    CACHE FILEPATH "quellmark.exe of the Windows build, for the Linux end-to-end tests")
set(QUELLMARK_WINE_CYCLE_EXE "${quellmark_windows_build}/bench/quellmark_wine_cycle.exe"
    CACHE FILEPATH "quellmark_wine_cycle.exe of the Windows build, for the Linux benchmark")

set(quellmark_windows_programs "")
set(quellmark_given_programs "")
foreach(program IN ITEMS QUELLMARK_GAMESIM_EXE QUELLMARK_QUELLMARK_EXE QUELLMARK_WINE_CYCLE_EXE)
  cmake_path(IS_PREFIX quellmark_windows_build "${${program}}" NORMALIZE in_windows_build)
  if(in_windows_build)
    get_filename_component(target "${${program}}" NAME_WE)
    list(APPEND quellmark_windows_programs ${target})
  elseif(NOT EXISTS "${${program}}")
    message(FATAL_ERROR "${program} names ${${program}}, which does not exist. Leave it unset "
                        "to have the Windows build in build/windows made by this build, or "
                        "build it with: cmake --preset windows && cmake --build --preset windows")
  endif()
endforeach()

if(quellmark_windows_programs)
  list(JOIN quellmark_windows_programs "," targets)
  add_custom_target(quellmark_windows_programs ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTARGETS=${targets}
            -P ${PROJECT_SOURCE_DIR}/cmake/build_windows_programs.cmake
    USES_TERMINAL VERBATIM
    COMMENT "The Windows programs of the Linux tests, in build/windows")
endif()
