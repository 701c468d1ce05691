# The Debian package of `cpack -G DEB` (scripts/package): everything the
# install rules place under /usr, with the dependencies that dpkg-shlibdeps
# reads from the programs and the run-time libraries.
set(CPACK_PACKAGE_NAME kestrov)
set(CPACK_PACKAGE_VENDOR Ostrana)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ostrana <kestrov@ostrana.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch audio converter for WAV, MP3 and WMA")
set(CPACK_PACKAGE_DESCRIPTION "Kestrov converts many audio files at once. Mark files and whole
folders in its folder tree, pick a target format (WAV in PCM or a compressed
wave format, MP3 or WMA) with its quality and a destination, and Kestrov
converts them with per-file and total progress and one report of any problems
at the end. kestrov-convert converts from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrov.ostrana.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The run-time libraries are the program's own, loaded by path from /usr/lib/kestrov/.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n")  # Qt's own texts in the user's language
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
