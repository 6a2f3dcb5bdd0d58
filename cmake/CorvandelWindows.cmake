# The Windows build (mingw-w64, see cmake/mingw-w64-x86_64.cmake): the Qt-free simulator link, the
# multiplayer station, the relay, and the Windows test and benchmark programs. The Linux build drives it and runs its programs
# under Wine (cmake/CorvandelWin32Build.cmake).

# GoogleTest from Debian's sources (package googletest), built with the cross compiler.
set(CORVANDEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
if(CORVANDEL_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${CORVANDEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

add_subdirectory(src/simlink)
add_subdirectory(src/multiplayer)
add_subdirectory(tools)
add_subdirectory(tests/win32)
if(CORVANDEL_BENCH)
  add_subdirectory(bench/win32)
endif()
