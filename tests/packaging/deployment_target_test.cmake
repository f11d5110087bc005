# cmake -DTEMPLATE=... -DCHECK=... -DVERSION=... -DBUNDLE_MODULE=... -DSHELL_LISTS=... -DWORK=... -P deployment_target_test.cmake
# The bundle check follows the configured deployment target (not one fixed version) and refuses a
# list that does not: each row configures the property list for a minimum version, optionally
# spoils it, and runs the check for a deployment target.
cmake_policy(SET CMP0007 NEW)  # empty fields of a row count
set(MACOSX_BUNDLE_BUNDLE_NAME "Tarvelinde Viewer")
set(MACOSX_BUNDLE_EXECUTABLE_NAME "Tarvelinde Viewer")
set(MACOSX_BUNDLE_GUI_IDENTIFIER "org.example.support.viewer")
set(MACOSX_BUNDLE_SHORT_VERSION_STRING "${VERSION}")
set(MACOSX_BUNDLE_BUNDLE_VERSION "${VERSION}")

# minimum in the list | deployment target | text removed from the list | expected: pass or the failure's words
set(rows
  "13.0|13.0||pass"
  "14.0|14.0||pass"
  "15.2|15.2||pass"
  "13.0|14.0||LSMinimumSystemVersion is \"13.0\", the deployment target 14.0"
  "12.7|12.7||the viewer needs macOS 13 or later"
  "14.0|14.0|<key>NSDownloadsFolderUsageDescription</key>|NSDownloadsFolderUsageDescription is \"\"")
set(failures "")
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 minimum)
  list(GET fields 1 target)
  list(GET fields 2 removed)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  set(TV_MINIMUM_SYSTEM_VERSION "${minimum}")
  set(plist "${WORK}/Info-${index}.plist")
  configure_file("${TEMPLATE}" "${plist}")
  if(NOT removed STREQUAL "")
    file(READ "${plist}" text)
    string(REPLACE "${removed}" "" text "${text}")
    file(WRITE "${plist}" "${text}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DPLIST=${plist} -DDEPLOYMENT_TARGET=${target} -DVERSION=${VERSION}
            -DBUNDLE_MODULE=${BUNDLE_MODULE} -DSHELL_LISTS=${SHELL_LISTS} -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "pass")
    if(NOT status EQUAL 0)
      list(APPEND failures "row ${index} (${row}) failed:\n${err}")
    endif()
  else()
    string(FIND "${err}" "${expected}" said)
    if(status EQUAL 0 OR said EQUAL -1)
      list(APPEND failures "row ${index} (${row}) did not fail with \"${expected}\":\n${err}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the bundle check follows the deployment target in ${index} rows")
