# The install and the Debian package.
#
# Every program finds what it needs beside its own file (resolved through
# links): the processor and the other programs it starts, the PDF writer,
# the template report sets and the folder "resources". So they share one
# program folder, <prefix>/lib/vexo; the commands in <prefix>/bin are links
# to it, and the resources, the same on every machine, live in
# <prefix>/share/vexo with a link to them in the program folder.
include(GNUInstallDirs)
set(VEXO_INSTALL_PROGRAM_DIR lib/vexo)
set(VEXO_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vexo)

# The programs people and the product's main menu start; kestrun-window is
# started by kestrun alone.
set(vexo_commands vexos kestrun vexo-run-report vexo-delayed-run vexo-emailer vexo-demo-office)
install(TARGETS ${vexo_commands} kestrun-window RUNTIME DESTINATION ${VEXO_INSTALL_PROGRAM_DIR})
install(TARGETS vellumpress LIBRARY DESTINATION ${VEXO_INSTALL_PROGRAM_DIR})
get_property(vexo_templates GLOBAL PROPERTY VEXO_TEMPLATE_FILES)
install(FILES ${vexo_templates} DESTINATION ${VEXO_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${VEXO_INSTALL_DATA_DIR}/resources)

# Relative links, so the installed tree may move (a package's staging folder).
file(RELATIVE_PATH vexo_resources_link /${VEXO_INSTALL_PROGRAM_DIR} /${VEXO_INSTALL_DATA_DIR}/resources)
file(RELATIVE_PATH vexo_commands_link /${CMAKE_INSTALL_BINDIR} /${VEXO_INSTALL_PROGRAM_DIR})
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  file(CREATE_LINK ${vexo_resources_link} \"\${root}/${VEXO_INSTALL_PROGRAM_DIR}/resources\" SYMBOLIC)
  file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\")
  foreach(command ${vexo_commands})
    file(CREATE_LINK ${vexo_commands_link}/\${command} \"\${root}/${CMAKE_INSTALL_BINDIR}/\${command}\" SYMBOLIC)
  endforeach()")

# cpack -G DEB (see docs/setup.md): the package takes its library dependencies from
# the programs themselves; the fonts and the desktop's helpers are what the
# programs find at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexo)
set(CPACK_PACKAGE_VENDOR "WFD, Inc.")
set(CPACK_PACKAGE_CONTACT "WFD, Inc." CACHE STRING "The Debian package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Report manager, report processor and PDF writer of a law office's practice data")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PostgreSQL client library is loaded only by an office on a server, so
# the programs do not link it and the package names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-liberation2, libpq5")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-urw-base35")
include(CPack)
