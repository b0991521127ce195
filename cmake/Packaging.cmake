# Installation layout and packages: the program, its icons in the hicolor
# theme, the desktop entry and the AppStream metadata, packed by CPack into a
# .deb, an .rpm where rpmbuild exists, and a source tarball.

include(GNUInstallDirs)

# Name, vendor, description and version come from the top-level
# CMakeLists.txt, as the program's do.
set(LOCKVALE_PACKAGE_NAME ${PROJECT_NAME})
set(LOCKVALE_AUTHORS ${LOCKVALE_VENDOR})
set(LOCKVALE_DESCRIPTION ${PROJECT_DESCRIPTION})
set(LOCKVALE_SUMMARY "Zero-knowledge password manager")
set(LOCKVALE_EXECUTABLE "lockvale-desktop")
# No licence has been published for the program, so the metadata claims none.
set(LOCKVALE_PROJECT_LICENSE "LicenseRef-proprietary")
# GTK names the window after the program when the application has no id:
# WM_CLASS is ("lockvale-desktop", "Lockvale-desktop") on X11 and the
# Wayland app_id is "lockvale-desktop". The instance name matches both.
set(LOCKVALE_WM_CLASS "lockvale-desktop")
set(LOCKVALE_RELEASE_DATE "2026-12-15" CACHE STRING "Release date of this version (YYYY-MM-DD)")
# Debian requires an address in the Maintainer field. No contact address
# has been published, so the default is one in the reserved .invalid domain
# that cannot be mistaken for a real one; set the real one when known.
set(LOCKVALE_PACKAGE_MAINTAINER "Marlbrook <packaging@marlbrook.invalid>" CACHE STRING
    "Maintainer field of the packages: Name <address>")

string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-[0-9][0-9]-[0-9][0-9]$" _lv_date "${LOCKVALE_RELEASE_DATE}")
if(NOT _lv_date)
  message(FATAL_ERROR "LOCKVALE_RELEASE_DATE must be YYYY-MM-DD, not '${LOCKVALE_RELEASE_DATE}'")
endif()
set(LOCKVALE_RELEASE_YEAR ${CMAKE_MATCH_1})
# The changelog wants an RFC 2822 date; the weekday is computed rather than
# stored so that changing the release date cannot leave it wrong.
execute_process(
  COMMAND date -u -R -d "${LOCKVALE_RELEASE_DATE} 00:00:00 UTC"
  OUTPUT_VARIABLE LOCKVALE_RELEASE_DATE_RFC2822
  OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

set(_lv_pkg_dir ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/lockvale-desktop.desktop.in
               ${_lv_pkg_dir}/${LOCKVALE_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/lockvale-desktop.metainfo.xml.in
               ${_lv_pkg_dir}/${LOCKVALE_APP_ID}.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${_lv_pkg_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${_lv_pkg_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/lockvale-desktop.1.in
               ${_lv_pkg_dir}/${LOCKVALE_EXECUTABLE}.1 @ONLY)

# Debian wants changelogs and manual pages compressed at maximum level
# without a timestamp, so that rebuilding gives identical files.
find_program(LOCKVALE_GZIP gzip REQUIRED)
set(_lv_compressed)
foreach(_lv_doc IN ITEMS changelog ${LOCKVALE_EXECUTABLE}.1)
  add_custom_command(
    OUTPUT ${_lv_pkg_dir}/${_lv_doc}.gz
    COMMAND ${LOCKVALE_GZIP} -9 -n -c ${_lv_pkg_dir}/${_lv_doc} > ${_lv_pkg_dir}/${_lv_doc}.gz
    DEPENDS ${_lv_pkg_dir}/${_lv_doc}
    COMMENT "Compressing ${_lv_doc}")
  list(APPEND _lv_compressed ${_lv_pkg_dir}/${_lv_doc}.gz)
endforeach()
add_custom_target(lv_package_docs ALL DEPENDS ${_lv_compressed})

# ---- installation ---------------------------------------------------------

if(TARGET lockvale-desktop)
  install(TARGETS lockvale-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Every PNG of the packaging icons goes into the theme directory of its
# pixel size: NxN.png is NxN, NxN@2x.png twice that.
set(_lv_icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(_lv_icon IN LISTS LOCKVALE_PACKAGING_ICONS)
  if(NOT _lv_icon MATCHES "([0-9]+)x([0-9]+)(@2x)?\\.png$")
    continue()
  endif()
  set(_lv_width ${CMAKE_MATCH_1})
  set(_lv_height ${CMAKE_MATCH_2})
  if(CMAKE_MATCH_3)
    math(EXPR _lv_width "${_lv_width} * 2")
    math(EXPR _lv_height "${_lv_height} * 2")
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/${_lv_icon}
          DESTINATION ${_lv_icon_dir}/${_lv_width}x${_lv_height}/apps
          RENAME ${LOCKVALE_APP_ID}.png)
endforeach()

install(FILES ${_lv_pkg_dir}/${LOCKVALE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_lv_pkg_dir}/${LOCKVALE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_lv_pkg_dir}/copyright ${_lv_pkg_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${LOCKVALE_PACKAGE_NAME})
install(FILES ${_lv_pkg_dir}/${LOCKVALE_EXECUTABLE}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# ---- packages -------------------------------------------------------------

set(CPACK_PACKAGE_NAME ${LOCKVALE_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR ${LOCKVALE_AUTHORS})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${LOCKVALE_SUMMARY})
# Debian shows the long description as written, so it is kept to lines of
# under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Lockvale is the desktop client of a zero-knowledge password manager.\nIt opens the vault web application in its own window and keeps running\nin the system tray when the window is closed.")
set(CPACK_PACKAGE_CONTACT ${LOCKVALE_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)

find_program(LOCKVALE_RPMBUILD rpmbuild)
set(CPACK_GENERATOR DEB)
if(LOCKVALE_RPMBUILD)
  list(APPEND CPACK_GENERATOR RPM)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps turns the libraries the program links (GTK 3, WebKitGTK 4.1,
# ICU, ...) into versioned dependencies. The indicator library is opened at
# run time, so no tool sees it, yet the program ends at start without it:
# it is a dependency of its own, satisfied by either library the program
# loads (the Ayatana one first, as the program tries it first).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libayatana-appindicator3-1 | libappindicator3-1")

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE ${LOCKVALE_PROJECT_LICENSE})
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
# rpmbuild finds the linked libraries itself, but not the indicator library
# the program opens at run time: it is required by soname, which works
# whatever the distribution calls the package, and either of the two the
# program loads will do (a rich dependency, RPM 4.13 and later).
set(_lv_soname_suffix "()")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_lv_soname_suffix "()(64bit)")
endif()
set(CPACK_RPM_PACKAGE_REQUIRES
    "(libayatana-appindicator3.so.1${_lv_soname_suffix} or libappindicator3.so.1${_lv_soname_suffix})")
# Build-id links would make the package own /usr/lib/.build-id.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
# Theme and data directories belong to the system, not to this package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications
    /usr/share/metainfo
    /usr/share/icons
    /usr/share/icons/hicolor
    /usr/share/icons/hicolor/32x32
    /usr/share/icons/hicolor/32x32/apps
    /usr/share/icons/hicolor/128x128
    /usr/share/icons/hicolor/128x128/apps
    /usr/share/icons/hicolor/256x256
    /usr/share/icons/hicolor/256x256/apps
    /usr/share/man
    /usr/share/man/man1
    /usr/share/doc)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${LOCKVALE_PACKAGE_NAME}-${PROJECT_VERSION})
# Build trees, package output and version control stay out of the tarball.
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _lv_src_re "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
    "^${_lv_src_re}/\\.git(/|$)"
    "^${_lv_src_re}/build[^/]*(/|$)"
    "^${_lv_src_re}/out(/|$)"
    "^${_lv_src_re}/_CPack_Packages(/|$)"
    "/__pycache__/" "\\.pyc$" "~$" "\\.swp$")
# Values reach the CPack configuration files exactly as written here.
set(CPACK_VERBATIM_VARIABLES ON)

include(CPack)
