# Run by `cmake --install` (see KoloInstall.cmake): writes the files that
# name the install prefix, which is known only now, into the staging folder
# KOLO_STAGE and installs them from there (so DESTDIR and the install
# manifest apply): the sample printer's kolo.ini and kolocore.pc.

# A GNUInstallDirs folder as an absolute path of the installed tree.
function(kolo_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  message(FATAL_ERROR "kolo: the install prefix must be an absolute path, not ${CMAKE_INSTALL_PREFIX}")
endif()
kolo_full_path(full_libdir "${KOLO_LIBDIR}")
kolo_full_path(full_includedir "${KOLO_INCLUDEDIR}")
kolo_full_path(full_s4dir "${KOLO_S4DIR}")

# kolo.ini: the build tree's, with the library keys naming the installed
# libraries. A bare name would depend on the loader's search path, and the
# INI reader resolves only values that begin with '.' against its folder.
file(READ "${KOLO_BUILD_INI}" ini)
foreach(key_and_file "HT;${KOLO_TONE_SONAME}" "MW;${KOLO_WEAVE_SONAME}")
  list(GET key_and_file 0 key)
  list(GET key_and_file 1 library)
  if(NOT ini MATCHES "(^|[\r\n])[ \t]*${key}[ \t]*=")
    message(FATAL_ERROR "kolo: ${KOLO_BUILD_INI} has no key ${key}")
  endif()
  set(path "${full_libdir}/${library}")
  # The core cuts INI paths at 259 characters.
  string(LENGTH "${path}" length)
  if(length GREATER 259)
    message(FATAL_ERROR "kolo: ${path} is longer than the 259 characters an INI path can have")
  endif()
  string(REGEX REPLACE "(^|[\r\n])[ \t]*${key}[ \t]*=[^\r\n]*" "\\1${key}=${path}" ini "${ini}")
endforeach()
file(WRITE "${KOLO_STAGE}/s4/${KOLO_INI_NAME}" "${ini}")
file(INSTALL "${KOLO_STAGE}/s4/${KOLO_INI_NAME}" DESTINATION "${full_s4dir}")

set(KOLO_PREFIX "${CMAKE_INSTALL_PREFIX}")
string(REPLACE "${CMAKE_INSTALL_PREFIX}/" "\${prefix}/" KOLO_PC_LIBDIR "${full_libdir}")
string(REPLACE "${CMAKE_INSTALL_PREFIX}/" "\${prefix}/" KOLO_PC_INCLUDEDIR "${full_includedir}")
configure_file("${KOLO_PC_IN}" "${KOLO_STAGE}/pkgconfig/kolocore.pc" @ONLY)
file(INSTALL "${KOLO_STAGE}/pkgconfig/kolocore.pc" DESTINATION "${full_libdir}/pkgconfig")
