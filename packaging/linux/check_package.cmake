# cmake -DBUILD=... -DAPP_ID=... -DCPACK=... -DDPKG_DEB=... -DLINTIAN=... -DDESKTOP_FILE_VALIDATE=...
#       -DRSVG_CONVERT=... -P check_package.cmake
# Makes the Debian package of the build folder BUILD and fails on the first thing a user's system or
# Debian's tools would object to.
cmake_minimum_required(VERSION 3.25)
set(out ${BUILD}/package-check)
file(REMOVE_RECURSE ${out})
file(MAKE_DIRECTORY ${out})

function(run)  # command...: runs it, fails with its output unless it succeeds; the output in `ran`
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "${shown} failed (${status}):\n${output}")
  endif()
  set(ran "${output}" PARENT_SCOPE)
endfunction()

run(${CPACK} -G DEB -B ${out} --config ${BUILD}/CPackConfig.cmake)
file(GLOB deb ${out}/*.deb)
list(LENGTH deb count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${out}, found: ${deb}")
endif()
message(STATUS "package: ${deb}")

# What the package installs: the program, its entry and icon under the application id, its papers.
run(${DPKG_DEB} -c ${deb})
message(STATUS "contents:\n${ran}")
foreach(path usr/bin/tarvelinde-viewer usr/share/applications/${APP_ID}.desktop
             usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg usr/share/doc/tarvelinde-viewer/copyright
             usr/share/doc/tarvelinde-viewer/changelog.Debian.gz usr/share/man/man1/tarvelinde-viewer.1.gz)
  if(NOT ran MATCHES " \\./${path}\n")
    message(FATAL_ERROR "the package lacks ${path}")
  endif()
endforeach()

# The libraries come from dpkg-shlibdeps, with the versions the program needs; TLS from
# glib-networking, which is loaded at run time and so named by hand.
run(${DPKG_DEB} -f ${deb} Depends)
message(STATUS "Depends: ${ran}")
foreach(library libc6 libstdc\\+\\+6 libgtk-4-1 libwebkitgtk-6\\.0-4)
  if(NOT ran MATCHES "(^|, )${library} \\(>= [^)]+\\)")
    message(FATAL_ERROR "Depends names no version of ${library}: ${ran}")
  endif()
endforeach()
if(NOT ran MATCHES "(^|, )glib-networking(,|$|\n| )")
  message(FATAL_ERROR "Depends lacks glib-networking: ${ran}")
endif()
# The desktop's caches are refreshed by the triggers of the folders the files go to.
run(${DPKG_DEB} -e ${deb} ${out}/control)
foreach(script preinst postinst prerm postrm)
  if(EXISTS ${out}/control/${script})
    message(FATAL_ERROR "the package has a ${script} script")
  endif()
endforeach()

run(${DPKG_DEB} -x ${deb} ${out}/root)
run(${DESKTOP_FILE_VALIDATE} ${out}/root/usr/share/applications/${APP_ID}.desktop)
file(STRINGS ${out}/root/usr/share/applications/${APP_ID}.desktop entry)
foreach(line "Icon=${APP_ID}" "Exec=tarvelinde-viewer %u" "MimeType=x-scheme-handler/tarvelinde-viewer;")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
run(${RSVG_CONVERT} -w 64 -h 64 -o ${out}/icon.png ${out}/root/usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg)

# Errors fail; warnings are shown.
run(${LINTIAN} --allow-root --fail-on error ${deb})
message(STATUS "lintian:\n${ran}")
