# Small helpers shared by the folder CMakeLists.

# quillon_sources(<var> <dir>): the .cpp files of <dir>, plus <dir>/win32 or <dir>/posix for
# the platform being built. Folders glob so that a new file needs no CMake edit.
function(quillon_sources var dir)
  file(GLOB _common CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  if(QUILLON_WINDOWS)
    file(GLOB _plat CONFIGURE_DEPENDS ${dir}/win32/*.cpp ${dir}/win32/*.c)
  else()
    file(GLOB _plat CONFIGURE_DEPENDS ${dir}/posix/*.cpp ${dir}/posix/*.c)
  endif()
  set(${var} ${_common} ${_plat} PARENT_SCOPE)
endfunction()

# quillon_test(<name> SOURCES ... LIBS ... [LOCKS ...] [SERIAL]): a GoogleTest program whose cases
# ctest lists; cases of programs that share a lock never run at the same time, and SERIAL cases run
# while nothing else does.
# Discovery happens when ctest runs, so the Windows build needs no Wine while compiling.
function(quillon_test name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  set(_locks "")
  if(T_LOCKS)
    set(_locks RESOURCE_LOCK "${T_LOCKS}")
  endif()
  if(T_SERIAL)
    list(APPEND _locks RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS "${T_LABELS}" TIMEOUT 300 ${_locks})
endfunction()
