# Installation and the two packages:
#   - a Debian package for administrators (cpack -G DEB), depending on Debian's own packages;
#   - a self-extracting installer for one user (cpack -G STGZ), which also serves as the update
#     installer the program fetches from the database.
# scripts/package.sh builds both into build/packages/.

include(GNUInstallDirs)

# Installing (and packaging) takes what was built; it does not build everything first, so the
# tests can make packages from the build they run in. scripts/package.sh builds before it packs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(VORN_APP_ID kr.vorn.VornOnline)
set(VORN_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/vorn-online)
set(VORN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VORN_PACKAGE_CONTACT "vorn-online maintainers <maintainers@vorn.invalid>"
    CACHE STRING "Maintainer named in the Debian package")

# The program, the staff's publishing tool, and what the program finds beside itself: the
# database scripts that create the demo database (../share/vorn-online/server) and the version
# file they read.
install(TARGETS vorn-online vorn-publish vorn-desk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
file(GLOB VORN_SERVER_SQL CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/server/*.sql)
install(FILES ${VORN_SERVER_SQL} DESTINATION ${VORN_SHARE_DIR}/server COMPONENT program)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/server/create-db.sh DESTINATION ${VORN_SHARE_DIR}/server
        COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/VERSION DESTINATION ${VORN_SHARE_DIR} COMPONENT program)

# The association's service and its systemd unit, for the server only: the Debian package carries
# them, the installer for one user does not. server/setup-server.sh enables and starts the unit.
if(TARGET vorn-gate)
  install(TARGETS vorn-gate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/vorn-gate.service DESTINATION lib/systemd/system COMPONENT server)
endif()

# Desktop integration: menu entry, icons, AppStream metadata.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${VORN_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
foreach(size ${VORN_ICON_SIZES})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vorn-online-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vorn-online.png COMPONENT program)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vorn-online.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
string(TIMESTAMP VORN_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${VORN_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${VORN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VORN_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)

# The system-wide settings file, read under each user's own. Only machine-wide installations
# carry it (the Debian package, as a configuration file); an existing one is never replaced.
install(CODE "
  set(conf \"\$ENV{DESTDIR}/etc/xdg/vorn/vorn-online.conf\")
  if(EXISTS \"\${conf}\")
    message(STATUS \"Kept: \${conf}\")
  else()
    file(INSTALL \"${CMAKE_CURRENT_LIST_DIR}/vorn-online.conf\" DESTINATION \"/etc/xdg/vorn\")
  endif()" COMPONENT system)

set(CPACK_PACKAGE_NAME vorn-online)
set(CPACK_PACKAGE_VENDOR "vorn")
set(CPACK_PACKAGE_VERSION ${APP_VERSION})
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "온라인 임원 및 대회접수 - ${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Desktop client with which the member clubs of a regional taekwondo association register their officials and enter athletes into the association's competitions, see their entry fees and print entry confirmations and registration cards.")
set(CPACK_GENERATOR "DEB;STGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_OUTPUT_FILE_PREFIX "")

set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the linked libraries: Qt's platform plugins and the Korean fonts the windows and
# printouts use; the embedded engine and isql-fb create and serve the demo database when no
# server is configured; Qt's own Korean texts.
# libxlsxwriter (the desk's spreadsheet export) and gRPC with Protocol Buffers (the service and
# the programs' link to it) are found by the linked libraries; named here too.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-nanum, libxlsxwriter4, libgrpc++1.51, libprotobuf32")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-server-core, firebird3.0-utils, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)

# Settings that depend on the generator or on the version given to cpack (-D CPACK_PACKAGE_VERSION).
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake.in ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)

include(CPack)
