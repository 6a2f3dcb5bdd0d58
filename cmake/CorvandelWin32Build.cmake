# The Windows programs (the relay, the Windows tests and their module program) come from a second
# CMake build with the mingw-w64 toolchain in <build>/windows, driven from this one. Their tests run
# under Wine: scripts/wine.sh prepares one private Wine prefix, one Wine server and one virtual
# display per test run (the CTest fixture "wine") and runs each program in them.
set(CORVANDEL_WIN32 "AUTO" CACHE STRING
    "Cross-build the Windows programs and run their tests under Wine: AUTO (when mingw-w64, Wine and Xvfb are there), ON or OFF")

find_program(CORVANDEL_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(CORVANDEL_WINE64 NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine)
find_program(CORVANDEL_XVFB Xvfb)
set(CORVANDEL_WIN32_ENABLED OFF)
if(CORVANDEL_WIN32 STREQUAL "ON" OR CORVANDEL_WIN32 STREQUAL "AUTO")
  if(CORVANDEL_MINGW_CXX AND CORVANDEL_WINE64 AND CORVANDEL_XVFB AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(CORVANDEL_WIN32_ENABLED ON)
  elseif(CORVANDEL_WIN32 STREQUAL "ON")
    message(FATAL_ERROR "The Windows build needs g++-mingw-w64-x86-64, wine64, xvfb and googletest (scripts/deps.sh build)")
  else()
    message(STATUS "Windows programs not built: mingw-w64, wine64, Xvfb or the GoogleTest sources are missing")
  endif()
endif()

if(CORVANDEL_WIN32_ENABLED)
  include(ExternalProject)
  set(CORVANDEL_WINDOWS_BIN ${CMAKE_BINARY_DIR}/windows/bin)
  set(CORVANDEL_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
  set(CORVANDEL_WINE_SCRIPT ${CORVANDEL_ROOT}/scripts/wine.sh)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  ExternalProject_Add(corvandel_windows
    SOURCE_DIR ${CORVANDEL_ROOT}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CORVANDEL_ROOT}/cmake/mingw-w64-x86_64.cmake
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
      -DCORVANDEL_TESTS=${CORVANDEL_TESTS}
      -DCORVANDEL_BENCH=${CORVANDEL_BENCH}
      -DCORVANDEL_GUI=OFF
      -DCORVANDEL_SANITIZE=OFF
      -DCORVANDEL_FUZZ=off
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${cores}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
endif()

# corvandel_wine_test(<program> SUITES <suite>...)
# Runs the Windows GoogleTest program <program>.exe under Wine, one CTest test per test suite
# ("Suite" or "Prefix/Suite" for parameterised suites), named win32.<Suite>.
function(corvandel_wine_test program)
  cmake_parse_arguments(ARG "" "" "SUITES" ${ARGN})
  foreach(suite ${ARG_SUITES})
    string(REGEX REPLACE ".*/" "" name ${suite})
    add_test(NAME win32.${name}
             COMMAND ${CORVANDEL_WINE_SCRIPT} run ${CORVANDEL_WINE_DIR} ${CORVANDEL_WINDOWS_BIN}/${program}.exe
                     --gtest_filter=${suite}.*:${suite}/*)
    corvandel_wine_properties(win32.${name})
  endforeach()
endfunction()

# Properties of every test that runs programs under Wine: the fixture, and one at a time, because
# the module's windows are found by class on the one shared desktop.
function(corvandel_wine_properties test)
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_desktop TIMEOUT 300)
endfunction()

if(CORVANDEL_WIN32_ENABLED AND CORVANDEL_TESTS)
  add_test(NAME win32.prepare COMMAND ${CORVANDEL_WINE_SCRIPT} start ${CORVANDEL_WINE_DIR})
  add_test(NAME win32.cleanup COMMAND ${CORVANDEL_WINE_SCRIPT} stop ${CORVANDEL_WINE_DIR})
  set_tests_properties(win32.prepare PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(win32.cleanup PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()
