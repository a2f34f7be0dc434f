# The Debian package "pikra" (make package, CPack's DEB generator): everything the install rules
# install, below /usr, with the copyright file and the changelog in /usr/share/doc/pikra, binaries
# stripped, and the dependencies that dpkg-shlibdeps finds in the programs and plug-ins. What Pikra
# loads or starts at run time, which dpkg-shlibdeps cannot see, is recommended.

# The Maintainer field ("Name <address>") and the changelog's signature: the build setting, else the
# maker's mail address of the about box. A package is only made when one of them is given (make
# package refuses otherwise, and so does the changelog's script), so that no made-up address
# reaches a user; the changelog is written while CPack stages the package, so a plain install has
# none, and the package test packs its build under a maintainer of its own (cpack -D).
set(PIKRA_PACKAGE_MAINTAINER "" CACHE STRING "Maintainer field of the Debian package (Name <address>)")
set(pikra_maintainer "${PIKRA_PACKAGE_MAINTAINER}")
if(NOT pikra_maintainer AND PIKRA_MAKER_MAIL)
  set(pikra_maintainer "The Pikra authors <${PIKRA_MAKER_MAIL}>")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION share/doc/pikra)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog.cmake)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pikra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture reducer showing exact file sizes side by side")
# The summary is the first line of the Description field, this text the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Pikra shows one picture side by side in up to eight reduced forms (2 to
256 colours, full colour, JPEG at qualities 10 to 100), each labelled with
the exact byte size of its file, and saves the one that is small enough as
PNG, GIF, BMP or JPEG. It trims pictures, marks parts of them transparent,
converts whole folders, and takes pictures from the clipboard and from
scanners (through SANE). The window's texts are Japanese.
.
pikra-cli does the same work from the command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${pikra_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SANE for the scanner commands, Qt's Japanese texts, a font with Japanese glyphs, and xdg-open for
# the help pages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsane1, qt6-translations-l10n, fonts-noto-cjk | fonts-ipafont-gothic, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(PIKRA_MAKER_HOME_PAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PIKRA_MAKER_HOME_PAGE}")
endif()
include(CPack)
