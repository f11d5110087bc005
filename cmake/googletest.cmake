# The one GoogleTest every test program links, chosen before any folder declares a test.
# Debian's GoogleTest binaries are built against libstdc++; a libc++ build compiles GoogleTest from
# the sources Debian ships in /usr/src/googletest instead.
set(TV_GTEST_SOURCE "" CACHE PATH "build GoogleTest from this source folder instead of using the installed one")
if(TV_GTEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
