# The Debian package: folix, folix-preview, both manual pages and the bash
# completion, from the install rules; `cpack -G DEB` in the build folder
# makes folix_VERSION_ARCH.deb.

# The completion script comes from the option table, so it is made by a
# program of the build.
add_executable(folix_make_completion ${PROJECT_SOURCE_DIR}/packaging/make_completion.cpp)
target_link_libraries(folix_make_completion PRIVATE folix_core)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/folix.bash
                   COMMAND folix_make_completion ${PROJECT_BINARY_DIR}/folix.bash
                   DEPENDS folix_make_completion
                   COMMENT "The bash completion script from the option table")
add_custom_target(folix_completion ALL DEPENDS ${PROJECT_BINARY_DIR}/folix.bash)
install(FILES ${PROJECT_BINARY_DIR}/folix.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME folix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME folix)
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Folix maintainers <folix@orvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print a plain text file as a booklet on a PCL 5 laser printer")
set(CPACK_PACKAGE_DESCRIPTION
    "Folix prints two text pages side by side on each landscape side of a sheet, in the order that makes the folded stack read from page 1 on, to a printer port, a CUPS queue or a file; folix-preview draws a saved booklet.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcups is loaded when a job first goes to a queue (dlopen), so the scan
# of the binaries cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
include(CPack)
