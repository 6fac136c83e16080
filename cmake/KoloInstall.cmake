# What `cmake --install` puts where (GNUInstallDirs, any prefix, DESTDIR
# staging): the host's library and headers, the two libraries it loads, the
# programs, the sample printer, and the files other builds find them by.
# Nothing else (no static archive, no test or benchmark) is installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KOLO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/kolo)
set(KOLO_INSTALL_S4DIR ${CMAKE_INSTALL_DATADIR}/kolo/s4)

# kolocore is what a host links: the shared library, its SONAME link and the
# development link, with the public headers as the imported target's
# include folder (the headers include each other as "kolo/...").
target_include_directories(kolocore INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
install(TARGETS kolocore EXPORT koloTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kolo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
# kolotone and koloweave are loaded by kolocore through the paths in an INI
# file, never linked: no development link.
install(TARGETS kolotone koloweave LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)

# The programs find libkolocore beside them, in ../lib of any prefix.
file(RELATIVE_PATH KOLO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(kolo-print kolo-resgen PROPERTIES INSTALL_RPATH "$ORIGIN/${KOLO_BIN_TO_LIB}")
install(TARGETS kolo-print kolo-resgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The sample printer. Its kolo.ini is written at install time, when the
# prefix is known: the resources beside it stay relative, the libraries are
# named by the absolute path of the installed library folder.
get_filename_component(KOLO_S4_BUILD_DIR ${KOLO_S4_INI} DIRECTORY)
get_filename_component(KOLO_S4_INI_NAME ${KOLO_S4_INI} NAME)
install(DIRECTORY ${KOLO_S4_BUILD_DIR}/ DESTINATION ${KOLO_INSTALL_S4DIR} PATTERN ${KOLO_S4_INI_NAME} EXCLUDE)
install(CODE "
  set(KOLO_BUILD_INI \"${KOLO_S4_INI}\")
  set(KOLO_INI_NAME \"${KOLO_S4_INI_NAME}\")
  set(KOLO_STAGE \"${CMAKE_BINARY_DIR}/install-files\")
  set(KOLO_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(KOLO_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(KOLO_S4DIR \"${KOLO_INSTALL_S4DIR}\")
  set(KOLO_TONE_SONAME \"$<TARGET_SONAME_FILE_NAME:kolotone>\")
  set(KOLO_WEAVE_SONAME \"$<TARGET_SONAME_FILE_NAME:koloweave>\")
  set(KOLO_VERSION \"${PROJECT_VERSION}\")
  set(KOLO_PC_IN \"${CMAKE_CURRENT_LIST_DIR}/kolocore.pc.in\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/KoloInstallFiles.cmake\")")

# find_package(kolo 2.0 CONFIG REQUIRED) gives kolo::kolocore.
install(EXPORT koloTargets NAMESPACE kolo:: DESTINATION ${KOLO_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/koloConfig.cmake.in
  ${CMAKE_BINARY_DIR}/koloConfig.cmake INSTALL_DESTINATION ${KOLO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/koloConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/koloConfig.cmake ${CMAKE_BINARY_DIR}/koloConfigVersion.cmake
        DESTINATION ${KOLO_INSTALL_CMAKEDIR})
