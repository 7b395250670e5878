# The Debian package: the programs, their desktop entry, metadata, icon, manual pages and
# documentation, made by CPack.
include(GNUInstallDirs)
set(TAMRIN_PACKAGE_MAINTAINER "Tamrin console maintainers <tamrin@brenlow.com>"
    CACHE STRING "The maintainer named in the package and its changelog")
install(TARGETS tamrin tamrin-chip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/com.brenlow.Tamrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(packaging/com.brenlow.Tamrin.metainfo.xml
               ${CMAKE_BINARY_DIR}/com.brenlow.Tamrin.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/com.brenlow.Tamrin.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES packaging/tamrin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Debian keeps a native package's history as usr/share/doc/<package>/changelog.gz.
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
set(TAMRIN_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${TAMRIN_CHANGELOG}
                   COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/changelog > ${TAMRIN_CHANGELOG}
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
add_custom_target(tamrin_changelog ALL DEPENDS ${TAMRIN_CHANGELOG})
install(FILES ${TAMRIN_CHANGELOG} packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Manual pages from the programs' own --help, where help2man is at hand.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(TAMRIN_MANUALS)
  set(tamrin_what "console for the Tamrin heart-rate-variability chip")
  set(tamrin-chip_what "a virtual Tamrin chip on a pseudo-terminal")
  foreach(program tamrin tamrin-chip)
    set(manual ${CMAKE_BINARY_DIR}/${program}.1.gz)
    add_custom_command(
      OUTPUT ${manual}
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 --source=Brenlow
              "--name=${${program}_what}" $<TARGET_FILE:${program}> | gzip -9n > ${manual}
      DEPENDS ${program} VERBATIM)
    list(APPEND TAMRIN_MANUALS ${manual})
  endforeach()
  add_custom_target(tamrin_manuals ALL DEPENDS ${TAMRIN_MANUALS})
  install(FILES ${TAMRIN_MANUALS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamrin)
set(CPACK_PACKAGE_VENDOR "Brenlow")
set(CPACK_PACKAGE_CONTACT "${TAMRIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "console for the Tamrin heart-rate-variability chip on a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "One window for one operator to connect to the Tamrin chip, start and stop its\n\
transfer, send it commands and watch what it reports: its heart rate and\n\
variability values, report lines and raw waveform. Sessions can be recorded\n\
into EDF+, CSV and RR files and replayed through the virtual chip, tamrin-chip,\n\
which also serves tests and demonstrations.")
set(CPACK_STRIP_FILES ON)
# The Qt libraries come from the programs' own links; the window also needs a platform
# plugin, the fonts the layout falls back to and one with the control pictures.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, fonts-freefont-ttf")
# And Qt's SVG icon engine, which draws the window's icon: from Qt 6.8 on it comes in a package
# of its own (qt6-svg-plugins) rather than with the SVG library, which the links already name.
execute_process(
  COMMAND dpkg-query -S "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/iconengines/libqsvgicon.so"
  OUTPUT_VARIABLE tamrin_icon_engine ERROR_QUIET)
string(REGEX REPLACE "[:,].*" "" tamrin_icon_engine "${tamrin_icon_engine}")
if(tamrin_icon_engine AND NOT tamrin_icon_engine MATCHES "^libqt6svg6")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${tamrin_icon_engine}")
endif()
include(CPack)
