# Build helpers shared by every subsystem. Each subsystem folder (src/<name>, tests/<name>,
# bench/<name>, fuzz/<name>) has its own CMakeLists.txt and uses only these functions.

set(CORVANDEL_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(CORVANDEL_ROOT ${CORVANDEL_ROOT} ABSOLUTE)
# World-scale sample data lives beside the project, not in it.
set(CORVANDEL_SHARED_DATA ${CORVANDEL_ROOT}/../shared/data CACHE PATH "Folder holding world.xml.gz")

if(CORVANDEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-O1)
  endif()
endif()

# A libFuzzer build instruments every library too, so that coverage reaches the code under test.
if(CORVANDEL_FUZZ STREQUAL "libfuzzer")
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings are errors in our own code; Qt, GoogleTest and Benchmark headers come in as system headers.
function(corvandel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Woverloaded-virtual -Werror)
  # GCC 12 reports -Wrestrict falsely inside libstdc++'s string operations at -O2 and above.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# corvandel_library(<target> SOURCES ... [DEPS ...])
# A static library whose headers are included as "<subsystem>/<File>.h" from src/.
function(corvandel_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CORVANDEL_ROOT}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  corvandel_warnings(${target})
endfunction()

# corvandel_test(<target> SOURCES ... [DEPS ...] [GUI] [PROPERTIES <name> <value> ...])
# A GoogleTest binary; every test case becomes one CTest test. GUI tests run offscreen. PROPERTIES
# go to every test case (fixtures, resource locks).
function(corvandel_test target)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  if(NOT ARG_GUI)
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  target_include_directories(${target} PRIVATE ${CORVANDEL_ROOT}/tests)
  target_compile_definitions(${target} PRIVATE
    CORVANDEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    CORVANDEL_SHARED_DATA="${CORVANDEL_SHARED_DATA}")
  corvandel_warnings(${target})
  # The environment comes in through env(1) as the tests' launcher: gtest_discover_tests splits a
  # list-valued ENVIRONMENT property into separate arguments, which lost all but its first entry and
  # every property after it.
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1;LSAN_OPTIONS=suppressions=${CORVANDEL_ROOT}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

# corvandel_bench(<target> SOURCES ... [DEPS ...])
function(corvandel_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${target} PRIVATE ${CORVANDEL_ROOT}/bench)
  target_compile_definitions(${target} PRIVATE CORVANDEL_SHARED_DATA="${CORVANDEL_SHARED_DATA}")
  corvandel_warnings(${target})
endfunction()

# corvandel_fuzz(<target> SOURCES ... [DEPS ...] CORPUS <dir>...)
# The sources define LLVMFuzzerTestOneInput. With CORVANDEL_FUZZ=libfuzzer (clang) the target is a
# libFuzzer binary; with replay it is linked with a small driver and its corpus runs as a test.
function(corvandel_fuzz target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;CORPUS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  corvandel_warnings(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  string(REPLACE ";" " " corpus_dirs "${ARG_CORPUS}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-bin/${target}.corpus "${corpus_dirs}")
  if(CORVANDEL_FUZZ STREQUAL "libfuzzer")
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${target} PRIVATE ${CORVANDEL_ROOT}/fuzz/common/ReplayMain.cpp)
    if(CORVANDEL_TESTS AND ARG_CORPUS)
      add_test(NAME ${target}.corpus COMMAND ${target} ${ARG_CORPUS})
      set_tests_properties(${target}.corpus PROPERTIES TIMEOUT 300
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
  endif()
endfunction()

# Adds every listed subfolder of the current folder that has a CMakeLists.txt.
macro(corvandel_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()
