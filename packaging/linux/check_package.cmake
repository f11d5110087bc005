# cmake -DBUILD=... -DAPP_ID=... -DVERSION=... -DCPACK=... -DDPKG_DEB=... -DLINTIAN=... -DDESKTOP_FILE_VALIDATE=...
#       -DRSVG_CONVERT=... -DREADELF=... -DAPPSTREAMCLI=... -P check_package.cmake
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
             usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg usr/share/metainfo/${APP_ID}.metainfo.xml
             usr/share/doc/tarvelinde-viewer/copyright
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
foreach(line "Icon=${APP_ID}" "Exec=tarvelinde-viewer %u" "MimeType=x-scheme-handler/tarvelinde-viewer;" "StartupNotify=true")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# What software centres read: valid as the strictest check has it (offline: the homepage is the
# portal), and pointing at the entry the package installs.
set(metainfo ${out}/root/usr/share/metainfo/${APP_ID}.metainfo.xml)
run(${APPSTREAMCLI} validate --pedantic --no-net ${metainfo})
run(${APPSTREAMCLI} validate-tree --pedantic --no-net ${out}/root)
file(READ ${metainfo} component)
foreach(part "<id>${APP_ID}</id>" "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
             "<mediatype>x-scheme-handler/tarvelinde-viewer</mediatype>" "<release version=\"${VERSION}\" date=\"")
  string(FIND "${component}" "${part}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the metainfo lacks ${part}")
  endif()
endforeach()

# The program as a distribution builds it: position independent, read-only relocations bound at
# start-up, the stack protector and the checked variants of the C library's functions.
set(program ${out}/root/usr/bin/tarvelinde-viewer)
run(${READELF} -hW ${program})
if(NOT ran MATCHES "Type: +DYN ")
  message(FATAL_ERROR "the program is not position independent:\n${ran}")
endif()
run(${READELF} -lW ${program})
if(NOT ran MATCHES "\n +GNU_RELRO ")
  message(FATAL_ERROR "the program has no RELRO segment:\n${ran}")
endif()
run(${READELF} -dW ${program})
if(NOT ran MATCHES "\\(FLAGS\\)[^\n]* BIND_NOW" AND NOT ran MATCHES "\\(FLAGS_1\\)[^\n]* NOW")
  message(FATAL_ERROR "the program's symbols are not bound at start-up:\n${ran}")
endif()
run(${READELF} --dyn-syms -W ${program})
foreach(symbol __stack_chk_fail "__[a-z0-9_]+_chk")
  if(NOT ran MATCHES " ${symbol}(@|\n)")
    message(FATAL_ERROR "the program calls no ${symbol}")
  endif()
endforeach()

run(${RSVG_CONVERT} -w 64 -h 64 -o ${out}/icon.png ${out}/root/usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg)

# Errors fail; warnings are shown.
run(${LINTIAN} --allow-root --fail-on error --display-info ${deb})
message(STATUS "lintian:\n${ran}")
# Hardening is only an information tag for lintian: each is a failure here.
if(ran MATCHES "[^\n]*hardening-no-[^\n]*")
  message(FATAL_ERROR "lintian: ${CMAKE_MATCH_0}")
endif()
