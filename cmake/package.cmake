# `make package` (cpack) builds a Debian package of what the install rules put in place, with
# what Debian's policy asks of one: manual pages compressed, a copyright file and a changelog.

# The one place the package's maintainer is written (the control file and the changelog take
# it from here): a packager gives their own with -DTAVREN_MAINTAINER="Name <address>".
set(TAVREN_MAINTAINER "Tavren Maintainers <maintainers@tavren.example.org>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")

# Compressed as Debian wants them: gzip at its best, without a name or a time stamp inside.
function(tavren_gzip input output)
    execute_process(COMMAND gzip -9n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${input}: failed")
    endif()
endfunction()

set(package_docs ${PROJECT_BINARY_DIR}/package-docs)
file(MAKE_DIRECTORY ${package_docs})
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${package_docs}/changelog @ONLY)
tavren_gzip(${package_docs}/changelog ${package_docs}/changelog.gz)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${package_docs}/copyright @ONLY)
foreach(page tavren.1 linesim.1)
    tavren_gzip(${PROJECT_BINARY_DIR}/man/${page} ${package_docs}/${page}.gz)
endforeach()
install(FILES ${package_docs}/tavren.1.gz ${package_docs}/linesim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The user's guide is the package's documentation (the README is the developers').
tavren_gzip(${PROJECT_SOURCE_DIR}/docs/user-guide.md ${package_docs}/user-guide.md.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/user-guide.md)
install(FILES ${package_docs}/changelog.gz ${package_docs}/copyright
              ${package_docs}/user-guide.md.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A udev rule to copy, for FTDI adapters: the check-line report names it.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/99-tavren-ftdi.rules
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavren)
set(CPACK_PACKAGE_VENDOR "The tavren developers")
set(CPACK_PACKAGE_CONTACT "${TAVREN_MAINTAINER}")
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
