# cmake -DBUILD=... -DSOURCE=... -DCPACK=... -DGENERATOR=... -P check_reproducible.cmake
# Builds the sources of the build folder BUILD a second time, in a folder of its own with the same
# settings, and fails unless both give the same Debian package, byte for byte.
cmake_minimum_required(VERSION 3.25)
set(out ${BUILD}/package-reproducible)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})

function(run)  # command...: runs it, fails with its output unless it succeeds
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "${shown} failed (${status}):\n${output}")
  endif()
endfunction()

function(package build into)  # makes the package of the build folder `build` in `into`; its path in `deb`
  run(${CPACK} -G DEB -B ${into} --config ${build}/CPackConfig.cmake)
  file(GLOB found ${into}/*.deb)
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${into}, found: ${found}")
  endif()
  set(deb ${found} PARENT_SCOPE)
endfunction()

package(${BUILD} ${out}/first)
set(first ${deb})

# The second build: what the first was configured with, and the builder's SOURCE_DATE_EPOCH of then
# (none if it had none), so that only the time and the folder differ.
load_cache(${BUILD} READ_WITH_PREFIX first_
  CMAKE_BUILD_TYPE CMAKE_C_COMPILER CMAKE_CXX_COMPILER CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS
  TV_TESTS TV_DISTRIBUTION_FLAGS TV_PORTAL_ORIGIN TV_APPLICATION_ID TV_VERSION TV_SANITIZE TV_TEST_TLS
  TV_BUILDER_SOURCE_DATE_EPOCH)
set(settings)
foreach(name CMAKE_BUILD_TYPE CMAKE_C_COMPILER CMAKE_CXX_COMPILER CMAKE_C_FLAGS CMAKE_CXX_FLAGS
             CMAKE_EXE_LINKER_FLAGS TV_TESTS TV_DISTRIBUTION_FLAGS TV_PORTAL_ORIGIN TV_APPLICATION_ID TV_VERSION
             TV_SANITIZE TV_TEST_TLS)
  list(APPEND settings "-D${name}=${first_${name}}")
endforeach()
if(first_TV_BUILDER_SOURCE_DATE_EPOCH STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} ${first_TV_BUILDER_SOURCE_DATE_EPOCH})
endif()
set(again ${out}/build)
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${again} -G ${GENERATOR} ${settings})
run(${CMAKE_COMMAND} --build ${again} --target tarvelinde-viewer-linux)
package(${again} ${out}/second)

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${deb} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "two builds of the same sources gave two packages: ${first} and ${deb}")
endif()
message(STATUS "the same package twice: ${first}")
# The second build folder is large; only its package is kept.
file(REMOVE_RECURSE ${again})
