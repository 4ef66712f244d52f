# Writes the desktop menu entry with the launcher's full path: the desktop session's PATH
# often lacks the prefix's bin folder (~/.local/bin in particular), and a menu entry that
# cannot find its program silently does nothing.
file(READ "${VELKARO_DESKTOP_IN}" entry)
string(REPLACE "Exec=velkaro" "Exec=\"${CMAKE_INSTALL_PREFIX}/${VELKARO_BINDIR}/velkaro\"" entry "${entry}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${VELKARO_APPDIR}/velkaro.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
