# tv_check_build_settings(): refuses, at configure time, settings that would make a build that must
# not exist: a test build (TV_TEST_TLS) whose portal is not on this machine, whose trust in the
# stand-in's certificate would then reach a real host; and a macOS deployment target older than the
# oldest macOS the viewer runs on. Also used by the tests in script mode.
set(TV_OLDEST_MACOS "13.0")

function(tv_check_build_settings)
  if(NOT TV_PORTAL_ORIGIN MATCHES "^https://[^/]+$")
    message(FATAL_ERROR "TV_PORTAL_ORIGIN must be an https origin without path: ${TV_PORTAL_ORIGIN}")
  endif()
  if(TV_TEST_TLS AND NOT TV_PORTAL_ORIGIN MATCHES "^https://(127\\.0\\.0\\.1|\\[::1\\]|localhost)(:[0-9]+)?$")
    message(FATAL_ERROR "TV_TEST_TLS=ON is a test build for a portal stand-in on this machine; its origin's "
      "host must be 127.0.0.1, ::1 or localhost, not ${TV_PORTAL_ORIGIN} (a product is built with -DTV_TEST_TLS=OFF)")
  endif()
  if(NOT CMAKE_OSX_DEPLOYMENT_TARGET MATCHES "^[0-9]+(\\.[0-9]+)*$")
    message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET \"${CMAKE_OSX_DEPLOYMENT_TARGET}\" is no macOS version")
  endif()
  if(CMAKE_OSX_DEPLOYMENT_TARGET VERSION_LESS TV_OLDEST_MACOS)
    message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET is ${CMAKE_OSX_DEPLOYMENT_TARGET}; the viewer needs macOS "
      "${TV_OLDEST_MACOS} or later")
  endif()
endfunction()
