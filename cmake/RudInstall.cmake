# Installing the program as a Linux desktop program, and packaging it for
# Debian (`cpack -G DEB` in the build folder, or `tools/bootstrap package`).
include(GNUInstallDirs)

if(TARGET rud-erez)
  install(TARGETS rud-erez RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The help browser looks for its pages in ../share/rud-erez/help beside the
# executable, so the pages go there whatever the prefix.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/help/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/rud-erez/help)

install(FILES ${PROJECT_SOURCE_DIR}/data/rud-erez.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(rud_icons ${PROJECT_SOURCE_DIR}/data/icons)
install(FILES ${rud_icons}/rud-erez.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${rud_icons}/rud-erez-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME rud-erez.png)
endforeach()

# The manual page carries the version; man pages are installed compressed,
# as Debian's policy asks.
configure_file(${PROJECT_SOURCE_DIR}/data/rud-erez.1 ${CMAKE_BINARY_DIR}/man/rud-erez.1 @ONLY)
find_program(RUD_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/rud-erez.1.gz
                   COMMAND ${RUD_GZIP} -9nkf ${CMAKE_BINARY_DIR}/man/rud-erez.1
                   DEPENDS ${CMAKE_BINARY_DIR}/man/rud-erez.1)
add_custom_target(rud_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/man/rud-erez.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/man/rud-erez.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Who answers for the package: its Maintainer field, the changelog's
# signature and the copyright file's contact.  A station's own build may
# name its own (-DRUD_PACKAGE_MAINTAINER="Name <address>").
set(RUD_PACKAGE_MAINTAINER "RUD Erez maintainers <maintainers@users.noreply.c-seed-6cc8fd26.example>"
    CACHE STRING "Name <address> of whoever answers for the Debian package")

# The Debian documentation files: a machine-readable copyright file and the
# changelog (gzipped, as a native package's must be).
configure_file(${PROJECT_SOURCE_DIR}/data/debian/copyright ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.gz
                   COMMAND ${RUD_GZIP} -9nkf ${CMAKE_BINARY_DIR}/debian/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog)
add_custom_target(rud_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/rud-erez)

set(CPACK_PACKAGE_NAME rud-erez)
set(CPACK_PACKAGE_VENDOR "RUD Erez")
set(CPACK_PACKAGE_CONTACT "${RUD_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Physical stock counts on the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "RUD Erez keeps a file of count lines; counters browse it in five orders,\ntype the counted quantity into the list, add and correct lines, count by\nscanning bar codes and print the variance report.  The count lines live in a\nlocal folder or on a PostgreSQL server shared by many stations.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY rud-erez)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The widgets need fonts with the metrics the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
set(CPACK_STRIP_FILES ON)
include(CPack)
