# The Debian package: `cpack` in a build of this project makes
# vostra-util_<version>_amd64.deb with both programs, their man pages (gzipped, as
# Debian keeps them), the README, a copyright file and a changelog. scripts/package
# builds it with the release preset and Debian's hardening flags.
set(VOSTRA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vostra-util)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${VOSTRA_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME vostra-util)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vostra-util)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vostra-util developers")
# No public contact address exists yet (see packaging/lintian-overrides); a build for
# distribution names one with -DVOSTRA_PACKAGE_MAINTAINER="Name <address>".
set(VOSTRA_PACKAGE_MAINTAINER "vostra-util developers <vostra-util@localhost.localdomain>"
  CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT ${VOSTRA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "label printer utility for the model 7316")
# The extended description, one line of the control file per line here.
set(CPACK_PACKAGE_DESCRIPTION
  "vostra-util is a full-screen text-mode utility for a PC cabled to a model
7316 thermal label printer over a serial port. With it an operator stores
label formats and images in the printer's flash memory, lists and prints
what the printer holds, copies and clears memory modules, talks to the
printer in a hex terminal mode with a capture file, and sets the serial
port and the download options.
.
vostra-sim simulates the printer on a pseudo-terminal, so that the utility
can be tried and tested without one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# The staging tree made as Debian's tools would leave it, before the archive is made.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/finish-staging.cmake)
set(VOSTRA_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${VOSTRA_CHANGELOG} @ONLY)
install(FILES ${VOSTRA_CHANGELOG} DESTINATION ${VOSTRA_DOC_DIR})
include(CPack)
