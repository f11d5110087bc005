# The formatting check of the tracked sources (scripts/format --check) as the test "format", label
# "format". Off by default: it passes only once the tree has been formatted with .clang-format.
option(TV_FORMAT_CHECK "register the clang-format check of the tracked sources as the test \"format\"" OFF)
if(NOT TV_FORMAT_CHECK)
  return()
endif()
find_program(TV_CLANG_FORMAT clang-format-16 REQUIRED)
find_program(TV_BASH bash REQUIRED)
enable_testing()
add_test(NAME format
  COMMAND ${CMAKE_COMMAND} -E env TV_CLANG_FORMAT=${TV_CLANG_FORMAT}
          ${TV_BASH} ${PROJECT_SOURCE_DIR}/scripts/format --check
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(format PROPERTIES LABELS format TIMEOUT 300)
