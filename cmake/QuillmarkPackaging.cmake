# The Debian package, made by `cpack -G DEB` in a build directory from what `cmake --install`
# lays out (packaging/CMakeLists.txt); on Windows a ZIP and an installer (`cpack -G ZIP`,
# `cpack -G NSIS64`, which needs NSIS's makensis). Best made from a Release build.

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
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP NSIS64)
    # A 64-bit installer, like the programs: it installs into the 64-bit Program Files and
    # the 64-bit registry, and runs where no 32-bit Windows layer is (64-bit Wine).
    set(CPACK_NSIS_DEFINES "  Target amd64-unicode")
    # The installer's commands hold quotes and spaces, which CPack passes on unharmed only so.
    set(CPACK_VERBATIM_VARIABLES ON)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Quillmark)
    set(CPACK_NSIS_DISPLAY_NAME Quillmark)
    set(CPACK_NSIS_PACKAGE_NAME Quillmark)
    set(CPACK_NSIS_MUI_ICON ${CMAKE_CURRENT_LIST_DIR}/../packaging/quillmark.ico)
    set(CPACK_NSIS_MUI_UNIICON ${CMAKE_CURRENT_LIST_DIR}/../packaging/quillmark.ico)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    if(QUILLMARK_BUILD_GUI)
        set(CPACK_NSIS_INSTALLED_ICON_NAME quillmark.exe)
        # A Start menu entry, and .fos files open in the window: a file type of its own that
        # Explorer lists under "Open with", made the default only where no other program has
        # taken .fos; the uninstaller takes back only what is still ours.
        set(CPACK_PACKAGE_EXECUTABLES quillmark Quillmark)
        set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
        set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegStr SHCTX "Software\Classes\Quillmark.Save" "" "Fallout 4 save"
  WriteRegStr SHCTX "Software\Classes\Quillmark.Save\DefaultIcon" "" "$INSTDIR\quillmark.exe,0"
  WriteRegStr SHCTX "Software\Classes\Quillmark.Save\shell\open\command" "" '"$INSTDIR\quillmark.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.fos\OpenWithProgids" "Quillmark.Save" ""
  ReadRegStr $0 SHCTX "Software\Classes\.fos" ""
  StrCmp $0 "" 0 +2
  WriteRegStr SHCTX "Software\Classes\.fos" "" "Quillmark.Save"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
]=])
        set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegKey SHCTX "Software\Classes\Quillmark.Save"
  DeleteRegValue SHCTX "Software\Classes\.fos\OpenWithProgids" "Quillmark.Save"
  ReadRegStr $0 SHCTX "Software\Classes\.fos" ""
  StrCmp $0 "Quillmark.Save" 0 +2
  DeleteRegValue SHCTX "Software\Classes\.fos" ""
  DeleteRegKey /ifempty SHCTX "Software\Classes\.fos\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.fos"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
]=])
    endif()
else()
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_GENERATOR DEB)
endif()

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
