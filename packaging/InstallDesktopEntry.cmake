# Writes the desktop menu entry. Installed to /usr or /usr/local it names the program as
# plain `velkaro`; anywhere else by its full path: the desktop session's PATH often lacks the
# prefix's bin folder (~/.local/bin in particular), and a menu entry that cannot find its
# program silently does nothing.
file(READ "${VELKARO_DESKTOP_IN}" entry)
set(program "${CMAKE_INSTALL_PREFIX}/${VELKARO_BINDIR}/velkaro")
cmake_path(NORMAL_PATH program)
if(NOT program MATCHES "^/usr(/local)?/bin/velkaro$")
  string(REPLACE "Exec=velkaro" "Exec=\"${program}\"" entry "${entry}")
endif()
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${VELKARO_APPDIR}/velkaro.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
