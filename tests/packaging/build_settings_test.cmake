# cmake -DMODULE=.../build_settings.cmake -P build_settings_test.cmake
# Each row configures the build settings' check as a configure run would and expects it to pass or to
# fail with its words. A row runs in a cmake of its own, since a refusal ends the run.
if(DEFINED ROW_TEST_TLS)
  set(TV_TEST_TLS ${ROW_TEST_TLS})
  set(TV_PORTAL_ORIGIN "${ROW_ORIGIN}")
  set(CMAKE_OSX_DEPLOYMENT_TARGET "${ROW_TARGET}")
  include("${MODULE}")
  tv_check_build_settings()
  return()
endif()

cmake_policy(SET CMP0007 NEW)
# TV_TEST_TLS | origin (<> for the brackets of an IPv6 address, which a CMake list would not keep
# apart) | deployment target | expected: pass or the failure's words
set(rows
  "OFF|https://portal.example.com|13.0|pass"
  "ON|https://127.0.0.1:47443|13.0|pass"
  "ON|https://<::1>:8443|14.2|pass"
  "ON|https://localhost|15.0|pass"
  "ON|https://portal.example.com|13.0|must be 127.0.0.1, ::1 or localhost, not https://portal.example.com"
  "ON|https://127.0.0.1.example.com|13.0|must be 127.0.0.1, ::1 or localhost"
  "ON|https://localhost.example.com:443|13.0|must be 127.0.0.1, ::1 or localhost"
  "ON|https://127.0.0.2|13.0|must be 127.0.0.1, ::1 or localhost"
  "OFF|https://portal.example.com/viewer|13.0|must be an https origin without path"
  "OFF|https://portal.example.com|12.0|CMAKE_OSX_DEPLOYMENT_TARGET is 12.0"
  "OFF|https://portal.example.com|12.7.1|the viewer needs macOS 13.0 or later"
  "OFF|https://portal.example.com|thirteen|is no macOS version")
set(failures "")
set(index 0)
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 tls)
  list(GET fields 1 origin)
  string(REPLACE "<" "[" origin "${origin}")
  string(REPLACE ">" "]" origin "${origin}")
  list(GET fields 2 target)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DMODULE=${MODULE} -DROW_TEST_TLS=${tls} -DROW_ORIGIN=${origin} -DROW_TARGET=${target}
            -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
  if(expected STREQUAL "pass")
    if(NOT status EQUAL 0)
      list(APPEND failures "row ${index} (${row}) was refused:\n${err}")
    endif()
  else()
    string(FIND "${said}" "${expected}" found)
    if(status EQUAL 0 OR found EQUAL -1)
      list(APPEND failures "row ${index} (${row}) was not refused with \"${expected}\":\n${err}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the build settings' check holds in ${index} rows")
