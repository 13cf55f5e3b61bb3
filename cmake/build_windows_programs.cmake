# Builds Windows programs in the windows preset's build tree, configuring it
# first if nobody has yet, for a build that runs them under Wine:
#   cmake -DSOURCE_DIR=... -DTARGETS=a,b -P build_windows_programs.cmake
# One build at a time in the tree: the linux and linux-sanitize builds may
# ask together. CMAKE_BUILD_PARALLEL_LEVEL, if set, gives the jobs; the
# machine may be shared, so six at most otherwise.
set(tree "${SOURCE_DIR}/build/windows")
string(REPLACE "," ";" targets "${TARGETS}")
file(MAKE_DIRECTORY "${tree}")
file(LOCK "${tree}/.windows-programs.lock" GUARD PROCESS TIMEOUT 1800 RESULT_VARIABLE locked)
if(NOT locked STREQUAL "0")
  message(FATAL_ERROR "build/windows stayed locked by another build: ${locked}")
endif()

if(NOT EXISTS "${tree}/CMakeCache.txt")
  execute_process(COMMAND "${CMAKE_COMMAND}" --preset windows
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake --preset windows failed; the Linux tests need its programs")
  endif()
endif()

set(jobs "$ENV{CMAKE_BUILD_PARALLEL_LEVEL}")
if(NOT jobs)
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
  if(jobs GREATER 6)
    set(jobs 6)
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build --preset windows -j ${jobs} --target ${targets}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "building ${TARGETS} in build/windows failed")
endif()
