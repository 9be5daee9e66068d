# `cpack -G DEB` in a build directory makes rfidtool_<version>-1_<arch>.deb
# from the install rules: the three programs, their manual pages, the desktop
# entry, icon and AppStream metadata, and Debian's copyright and changelog,
# installed under /usr.
set(CPACK_PACKAGE_NAME rfidtool)
set(CPACK_PACKAGE_VENDOR Korvantis)
set(CPACK_PACKAGE_CONTACT ${RFIDTOOL_SUPPORT_EMAIL})
set(CPACK_PACKAGE_HOMEPAGE_URL https://${RFIDTOOL_MAKER_HOST}/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Debian shows the long description as written: lines of at most 79 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "rfidtool opens a serial port to an RFID reader/writer module for S50 (1K)"
  "and S70 (4K) contactless cards. It is a raw terminal (text or hex both"
  "ways) and runs the module's functions: card type, serial numbers, the"
  "module's card list, reading and writing card blocks with key A or B, and"
  "the module's EEPROM."
  ""
  "rfidtool-cli runs the same functions from the command line, for scripts,"
  "and also dumps and restores whole cards."
  ""
  "rfidtool-sim is a simulated module on a pseudo-terminal, for trying the"
  "tool without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RFIDTOOL_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripSections.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Korvantis <${RFIDTOOL_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Qt loads its platform plugin (xcb, wayland) at run time, so no linker
# dependency names the package that holds it.
set(rfidtool_deb_depends qt6-qpa-plugins)
find_program(RFIDTOOL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RFIDTOOL_DPKG_SHLIBDEPS)
  # Names the Qt, C and C++ runtime packages with the versions the build needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  list(PREPEND rfidtool_deb_depends
       "libqt6core6 (>= ${Qt6_VERSION})" "libqt6gui6 (>= ${Qt6_VERSION})"
       "libqt6widgets6 (>= ${Qt6_VERSION})" "libqt6serialport6 (>= ${Qt6_VERSION})")
endif()
list(JOIN rfidtool_deb_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Qt's own dialogs (the file chooser, the message boxes' buttons) speak the
# windows' language only with Qt's translations installed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

# What Debian wants in /usr/share/doc/<package>: the copyright file, and the
# package's changelog compressed (gzip -9n, reproducible).
include(GNUInstallDirs)
find_program(RFIDTOOL_GZIP gzip REQUIRED)
set(rfidtool_debian_dir ${CMAKE_SOURCE_DIR}/data/debian)
file(STRINGS ${rfidtool_debian_dir}/changelog rfidtool_changelog_top LIMIT_COUNT 1)
set(rfidtool_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
if(NOT rfidtool_changelog_top MATCHES "^rfidtool \\(${rfidtool_deb_version}\\) ")
  message(FATAL_ERROR "data/debian/changelog starts with \"${rfidtool_changelog_top}\"; "
                      "the package is ${rfidtool_deb_version}: add an entry for it at the top")
endif()
set(rfidtool_changelog_gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${rfidtool_changelog_gz}
  COMMAND ${RFIDTOOL_GZIP} -9n -c ${rfidtool_debian_dir}/changelog > ${rfidtool_changelog_gz}
  DEPENDS ${rfidtool_debian_dir}/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${rfidtool_changelog_gz})
install(FILES ${rfidtool_debian_dir}/copyright ${rfidtool_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
include(CPack)
