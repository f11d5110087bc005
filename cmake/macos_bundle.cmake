# The application bundle "Tarvelinde Viewer.app" ("Tarvelinde Viewer (Test).app" for a test build). Its property list registers the tarvelinde-viewer
# URL scheme and names the oldest macOS it runs on (the deployment target). The list is configured on
# every platform, so that a build without macOS can check what a Mac build puts into the bundle.
#
# tv_macos_bundle(TARGET): on macOS makes TARGET the bundle with that list and signs it ad hoc
# whenever a file of the bundle changed: after each link, and after a new property list (a changed
# TV_BUNDLE_IDENTIFIER rewrites it without a link). The signature binds the list to the bundle (macOS
# then trusts the URL-scheme registration and the minimum version as the bundle's own); it replaces
# any signature applied by hand, such as a Developer ID one.
set(TV_BUNDLE_IDENTIFIER "com.example.tarvelinde.viewer" CACHE STRING "bundle identifier of the viewer application")

# tv_macos_bundle_names(TEST_BUILD): the bundle's names for a product or a test build, set in the
# caller's scope: MACOSX_BUNDLE_BUNDLE_NAME (CFBundleName, at most 15 characters), TV_BUNDLE_DISPLAY_NAME,
# MACOSX_BUNDLE_EXECUTABLE_NAME (also the bundle folder's name) and MACOSX_BUNDLE_GUI_IDENTIFIER. A
# test build has names and an identifier of its own, so that LaunchServices never hands it a link
# meant for the product, and a quit sent to it by identifier never reaches the product.
macro(tv_macos_bundle_names test_build)
  if(${test_build})
    set(MACOSX_BUNDLE_BUNDLE_NAME "Tarvelinde Test")
    set(TV_BUNDLE_DISPLAY_NAME "Tarvelinde Viewer (Test)")
    set(MACOSX_BUNDLE_GUI_IDENTIFIER "${TV_BUNDLE_IDENTIFIER}.test")
  else()
    set(MACOSX_BUNDLE_BUNDLE_NAME "Tarvelinde")
    set(TV_BUNDLE_DISPLAY_NAME "Tarvelinde Viewer")
    set(MACOSX_BUNDLE_GUI_IDENTIFIER "${TV_BUNDLE_IDENTIFIER}")
  endif()
  set(MACOSX_BUNDLE_EXECUTABLE_NAME "${TV_BUNDLE_DISPLAY_NAME}")
endmacro()

function(tv_macos_bundle target)
  if(NOT CMAKE_OSX_DEPLOYMENT_TARGET)
    message(FATAL_ERROR "CMAKE_OSX_DEPLOYMENT_TARGET is empty; the bundle needs a minimum macOS version")
  endif()
  tv_macos_bundle_names(TV_TEST_TLS)
  set(MACOSX_BUNDLE_SHORT_VERSION_STRING "${TV_VERSION}")
  set(MACOSX_BUNDLE_BUNDLE_VERSION "${TV_VERSION}")
  set(TV_MINIMUM_SYSTEM_VERSION "${CMAKE_OSX_DEPLOYMENT_TARGET}")
  set(plist ${CMAKE_CURRENT_BINARY_DIR}/Info.plist)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/macos/Info.plist.in ${plist})
  set(TV_BUNDLE_PLIST ${plist} CACHE INTERNAL "the bundle's property list after substitution")
  if(NOT APPLE)
    return()
  endif()
  # The icon, made from the drawing of the Linux icon (packaging/macos/make_icns.py).
  set(icon ${PROJECT_SOURCE_DIR}/packaging/macos/viewer.icns)
  set_source_files_properties(${icon} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  target_sources(${target} PRIVATE ${icon})
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME "${MACOSX_BUNDLE_EXECUTABLE_NAME}"
    MACOSX_BUNDLE_INFO_PLIST ${plist})
  find_program(TV_CODESIGN codesign REQUIRED)
  # The stamp is newer than every file the signature covers, so the bundle is signed again exactly
  # when one of them changed. The bundle's own Info.plist is written from ${plist} whenever that
  # changes, so depending on ${plist} covers it.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.signed)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${TV_CODESIGN} --force --sign - "$<TARGET_BUNDLE_DIR:${target}>"
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} "$<TARGET_FILE:${target}>" ${plist}
    COMMENT "Signing ${MACOSX_BUNDLE_EXECUTABLE_NAME}.app ad hoc"
    VERBATIM)
  add_custom_target(${target}_signature ALL DEPENDS ${stamp})
endfunction()
