# The test `package` (label package): makes the Debian package of this build and checks it as a
# user's system and Debian's tools would. Registered only for a build without sanitizers, whose
# binary may go into a package, and only where the tools are there (scripts/setup installs them).
find_program(TV_DPKG_DEB dpkg-deb)
find_program(TV_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(TV_LINTIAN lintian)
find_program(TV_DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(TV_RSVG_CONVERT rsvg-convert)
find_program(TV_READELF readelf)
find_program(TV_APPSTREAMCLI appstreamcli)
foreach(tool TV_DPKG_DEB TV_DPKG_SHLIBDEPS TV_LINTIAN TV_DESKTOP_FILE_VALIDATE TV_RSVG_CONVERT TV_READELF TV_APPSTREAMCLI)
  if(NOT ${tool})
    message(STATUS "package test needs ${tool}; not registered")
    return()
  endif()
endforeach()
enable_testing()
add_test(NAME package
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DAPP_ID=${TV_APPLICATION_ID} -DVERSION=${TV_VERSION}
    -DCPACK=${CMAKE_CPACK_COMMAND} -DDPKG_DEB=${TV_DPKG_DEB} -DLINTIAN=${TV_LINTIAN}
    -DDESKTOP_FILE_VALIDATE=${TV_DESKTOP_FILE_VALIDATE} -DRSVG_CONVERT=${TV_RSVG_CONVERT}
    -DREADELF=${TV_READELF} -DAPPSTREAMCLI=${TV_APPSTREAMCLI}
    -P ${PROJECT_SOURCE_DIR}/packaging/linux/check_package.cmake)
set_tests_properties(package PROPERTIES LABELS package TIMEOUT 300)
# A second build of the same sources, in a folder of its own, gives the same package, byte for byte.
add_test(NAME package_reproducible
  COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}
    -DCPACK=${CMAKE_CPACK_COMMAND} -DGENERATOR=${CMAKE_GENERATOR}
    -P ${PROJECT_SOURCE_DIR}/packaging/linux/check_reproducible.cmake)
set_tests_properties(package_reproducible PROPERTIES LABELS package TIMEOUT 1200)
