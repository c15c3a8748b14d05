# `make package` (cpack) builds a Debian package of what the install rules put in place.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavren)
set(CPACK_PACKAGE_VENDOR "tavren developers")
set(CPACK_PACKAGE_CONTACT "tavren developers <tavren@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# Below the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The TAVREN FILE TRANSFER SYSTEM: an 80x25 menu-driven program that moves files\nover a serial line with a block protocol, and linesim, a null-modem cable in\nsoftware with paced speeds and injected faults.")
# The libraries' packages (ncurses, libstdc++) found from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "man-db")
include(CPack)
