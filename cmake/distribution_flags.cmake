# A distribution's build (TV_DISTRIBUTION_FLAGS): every C and C++ file is compiled and linked with the
# flags Debian's own packages get from dpkg-buildflags, with all of its hardening (bindnow is not
# among the defaults): the stack protector, _FORTIFY_SOURCE, full RELRO and immediate binding.
find_program(TV_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
# Run from the source folder, whose path the flags map away (-ffile-prefix-map=<folder>=.).
function(tv_debian_flags kind out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                          ${TV_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()
tv_debian_flags(CPPFLAGS cppflags)
tv_debian_flags(CFLAGS cflags)
tv_debian_flags(CXXFLAGS cxxflags)
tv_debian_flags(LDFLAGS ldflags)
foreach(wanted -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wl,-z,relro -Wl,-z,now)
  if(NOT " ${cppflags} ${cxxflags} ${ldflags} " MATCHES " ${wanted} ")
    message(FATAL_ERROR "dpkg-buildflags gives no ${wanted}: ${cppflags} ${cxxflags} ${ldflags}")
  endif()
endforeach()
# The compiler runs in the build folder, whose path would go into the debug information (and so
# into the build id, which stripping keeps): mapped too, so that the same sources give the same
# program wherever they are built. Last, so that it wins over the source folder it may lie in.
set(build_map "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
string(APPEND CMAKE_C_FLAGS " ${cppflags} ${cflags} ${build_map}")
string(APPEND CMAKE_CXX_FLAGS " ${cppflags} ${cxxflags} ${build_map}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${ldflags}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${ldflags}")
message(STATUS "distribution flags: ${cppflags} ${cxxflags} ${build_map} | ${ldflags}")
