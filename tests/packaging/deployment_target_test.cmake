# cmake -DTEMPLATE=... -DCHECK=... -DVERSION=... -DBUNDLE_MODULE=... -DSHELL_LISTS=... -DWORK=... -P deployment_target_test.cmake
# The bundle check follows the configured deployment target (not one fixed version) and refuses a
# list that does not: each row configures the property list for a minimum version, optionally
# spoils it, and runs the check for a deployment target.
cmake_policy(SET CMP0007 NEW)  # empty fields of a row count
set(MACOSX_BUNDLE_SHORT_VERSION_STRING "${VERSION}")
set(MACOSX_BUNDLE_BUNDLE_VERSION "${VERSION}")

# The names come from the bundle module's own choice for a product or a test build.
file(READ "${BUNDLE_MODULE}" module)
string(REGEX MATCH "macro\\(tv_macos_bundle_names[^\n]*\n.*endmacro\\(\\)" names "${module}")
file(WRITE "${WORK}/bundle_names.cmake" "${names}\n")
include("${WORK}/bundle_names.cmake")
set(TV_BUNDLE_IDENTIFIER "org.example.support.viewer")

# minimum in the list | deployment target | text removed from the list | expected: pass or the failure's
# words | test build | text appended to the identifier
set(rows
  "13.0|13.0||pass|ON"
  "13.0|13.0|.test|is not one of its own|ON"
  "13.0|13.0||is a test build's|OFF|.test"
  "13.0|13.0|<key>CFBundleTypeRole</key>|no CFBundleTypeRole Viewer"
  "13.0|13.0|<key>NSRemovableVolumesUsageDescription</key>|NSRemovableVolumesUsageDescription is \"\""
  "13.0|13.0|<key>NSNetworkVolumesUsageDescription</key>|NSNetworkVolumesUsageDescription is \"\""
  "13.0|13.0|<key>LSApplicationCategoryType</key>|LSApplicationCategoryType is \"\""
  "13.0|13.0|<key>NSHumanReadableCopyright</key>|NSHumanReadableCopyright is \"\""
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
  set(test_build OFF)
  set(appended "")
  list(LENGTH fields field_count)
  if(field_count GREATER 4)
    list(GET fields 4 test_build)
  endif()
  if(field_count GREATER 5)
    list(GET fields 5 appended)
  endif()
  tv_macos_bundle_names(test_build)
  math(EXPR index "${index} + 1")
  set(TV_MINIMUM_SYSTEM_VERSION "${minimum}")
  set(plist "${WORK}/Info-${index}.plist")
  configure_file("${TEMPLATE}" "${plist}")
  if(NOT removed STREQUAL "")
    file(READ "${plist}" text)
    string(REPLACE "${removed}" "" text "${text}")
    file(WRITE "${plist}" "${text}")
  endif()
  if(NOT appended STREQUAL "")
    file(READ "${plist}" text)
    string(REGEX REPLACE "(<key>CFBundleIdentifier</key>[ \t\r\n]*<string>[^<]*)</string>" "\\1${appended}</string>"
      text "${text}")
    file(WRITE "${plist}" "${text}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DPLIST=${plist} -DDEPLOYMENT_TARGET=${target} -DVERSION=${VERSION}
            -DBUNDLE_MODULE=${BUNDLE_MODULE} -DSHELL_LISTS=${SHELL_LISTS} -DTEST_BUILD=${test_build} -P ${CHECK}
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
