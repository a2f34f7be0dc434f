# Run by CPack while it stages the package (CPACK_INSTALL_SCRIPTS; never by a plain install): the
# Debian changelog signed by the package's maintainer, gzipped as Debian wants it, into the staged
# /usr/share/doc/pikra.
if(NOT CPACK_DEBIAN_PACKAGE_MAINTAINER)
  message(FATAL_ERROR "the package needs a maintainer: CPACK_DEBIAN_PACKAGE_MAINTAINER (Name <address>)")
endif()
set(PIKRA_PACKAGE_MAINTAINER_LINE "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
if("$ENV{DESTDIR}" STREQUAL "")
  message(FATAL_ERROR "the changelog is written into CPack's staging folder only (DESTDIR)")
endif()
set(doc "$ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/pikra")
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${doc}/changelog" @ONLY)
execute_process(COMMAND gzip -9nf "${doc}/changelog" RESULT_VARIABLE gzipped)
if(NOT gzipped EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed")
endif()
