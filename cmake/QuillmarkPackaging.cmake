# The Debian package, made by `cpack -G DEB` in a build directory from what `cmake --install`
# lays out (packaging/CMakeLists.txt). Best made from a Release build.

set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "Quillmark developers")
set(CPACK_PACKAGE_CONTACT "Quillmark developers <dev@quillmark.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for Fallout 4 save files")
# Debian shows the description as it is: lines under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillmark opens a Fallout 4 save (.fos), shows its summary and screenshot\n"
    "and lays out the whole file section by section and record by record. Raw\n"
    "data blocks are changed in a hex editor, fields in typed editors and the\n"
    "game's statistics and global variables in lists; entries are added and\n"
    "removed, and the save is written back as it was, uncompressed, or at\n"
    "zlib's strongest level.\n"
    "\n"
    "The package also holds quillmark-cli, which prints, checks, resaves and\n"
    "exports saves from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Not "games": Debian keeps that section for the games themselves.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (package dpkg-dev) writes Depends from the libraries the programs really link,
# with the versions they need, so the list cannot fall behind a new dependency.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The file type, the menu entry and the icons show only when these are there; their triggers
# refresh the caches when this package comes or goes, so no maintainer scripts are needed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
