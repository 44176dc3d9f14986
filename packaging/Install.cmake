# Installation and the Debian package: the two programs in bin/, the desktop entry and the icon
# in share/.
include(GNUInstallDirs)
install(TARGETS orvenda-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvenda)
  install(TARGETS orvenda RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvenda.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvenda.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME orvenda)
set(CPACK_PACKAGE_VENDOR "Orvenda")
set(CPACK_PACKAGE_CONTACT "Orvenda developers <dev@orvenda.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VAT purchase book from Excel to the tax service's XML file")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime libraries the programs link, found by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
find_program(ORVENDA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT ORVENDA_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps not found: install dpkg-dev before running cpack -G DEB")
endif()
if(TARGET orvenda)
  # Qt loads its display plugin at run time, so no linked library names it; without it the
  # window does not start. The Russian texts of Qt's own buttons are welcome but optional.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
endif()
include(CPack)
