# What `cmake --install` lays out: the two programs in bin, their manual
# pages in share/man/man1, the README, the sample warning template and an
# example logrotate rule for the log in share/doc/statwarden, and the
# template once more in share/statwarden, where the Debian package's
# postinst copies it from (a system may leave out share/doc).
include(GNUInstallDirs)
install(TARGETS statwrd ward-cfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/statwrd.1 docs/man/ward-cfg.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md share/WARNMSG.DAT share/logrotate.example
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/statwarden)
install(FILES share/WARNMSG.DAT DESTINATION ${CMAKE_INSTALL_DATADIR}/statwarden)

# The manual pages render without a warning, and the install lays out the
# tree above.
add_test(NAME man_pages COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tests/install/man_pages.sh
                                ${CMAKE_SOURCE_DIR})
set_tests_properties(man_pages PROPERTIES LABELS install SKIP_RETURN_CODE 77 TIMEOUT 60)
add_test(NAME install_tree COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tests/install/install_tree.sh
                                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install_tree PROPERTIES LABELS install TIMEOUT 120
                     ENVIRONMENT "WARDEN_EMULATOR=${WARDEN_EMULATOR}"
                     ENVIRONMENT_MODIFICATION "STATWARDEN_DIR=unset:")
