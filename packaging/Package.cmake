# Installing and packaging. The layout is the same for every prefix:
#   bin/velkaro                                    the program
#   share/velkaro/{resource,sound}                 its pictures and tone samples
#   share/applications/velkaro.desktop             the menu entry
#   share/icons/hicolor/48x48/apps/velkaro.png     its icon
#   share/metainfo/io.github.velkaro.Velkaro.metainfo.xml
#   share/man/man6/velkaro.6.gz                    the manual page
# The installed program finds its pictures and samples as ../share/velkaro from its own
# folder, and that is what tells it it runs installed: it then keeps the user's files in
# the XDG folders (app/FilePlaces.h). `cmake --install build --prefix ~/.local` installs for
# one user; `cpack -G DEB` (or the package target) makes a Debian package installing to /usr.
include(GNUInstallDirs)

set(VELKARO_DATA_DIR ${CMAKE_INSTALL_DATADIR}/velkaro)
set(VELKARO_APP_ID io.github.velkaro.Velkaro)

# What --version prints, and where the installed program looks for its data.
file(RELATIVE_PATH velkaro_installed_data "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/velkaro")
set_property(SOURCE app/CommandLine.cpp APPEND PROPERTY COMPILE_DEFINITIONS "VELKARO_VERSION=\"${PROJECT_VERSION}\"")
set_property(SOURCE app/main.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             "VELKARO_INSTALLED_DATA=\"${velkaro_installed_data}\"")

# The manual page, compressed as Debian keeps them (no name or time stamp inside, so the
# same page gives the same file).
set(VELKARO_MAN_PAGE ${CMAKE_BINARY_DIR}/velkaro.6.gz)
add_custom_command(
  OUTPUT ${VELKARO_MAN_PAGE}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/velkaro.6 > ${VELKARO_MAN_PAGE}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/velkaro.6
  COMMENT "Compressing the manual page")
add_custom_target(velkaro_man ALL DEPENDS ${VELKARO_MAN_PAGE})

install(TARGETS velkaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The old launcher linked resource/ and sound/ of the user's data folder (which is this
# prefix's share/velkaro for ~/.local) into its lib/velkaro; real folders take the links' place.
install(CODE "foreach(folder resource sound)
  set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELKARO_DATA_DIR}/\${folder}\")
  if(IS_SYMLINK \"\${link}\")
    message(STATUS \"Replacing the old launcher's link: \${link}\")
    file(REMOVE \"\${link}\")
  endif()
endforeach()")
install(DIRECTORY ${CMAKE_BINARY_DIR}/resource ${CMAKE_BINARY_DIR}/sound DESTINATION ${VELKARO_DATA_DIR})
# The menu entry names the program by its full path when it is not on the usual PATH.
install(CODE "set(VELKARO_DESKTOP_IN \"${CMAKE_SOURCE_DIR}/packaging/velkaro.desktop\")
set(VELKARO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(VELKARO_APPDIR \"${CMAKE_INSTALL_DATADIR}/applications\")")
install(SCRIPT packaging/InstallDesktopEntry.cmake)
install(FILES ${CMAKE_BINARY_DIR}/resource/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME velkaro.png)
install(FILES packaging/${VELKARO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VELKARO_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package: velkaro_<version>_<arch>.deb, everything under /usr.
set(VELKARO_MAINTAINER "Velkaro developers <velkaro@example.invalid>"
    CACHE STRING "The Debian package's maintainer, \"Name <mail>\"")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELKARO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morse code practice with a straight key")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install scripts see /usr as the prefix, so the menu entry names the program as installed.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Morse code practice with a straight key
 Velkaro turns a key of the keyboard (Z) or a mouse button into a straight key with a
 side tone, and shows what your hand does: a notebook that writes your keying, a paper
 tape, and a random-text sender to copy and key along with, which scores your keying.
 It reads your keying back as Latin letters or Japanese kana (Wabun) and keeps a
 history of your practice.")
# The libraries come from what the program links; the Japanese font it draws with is found
# through fontconfig at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
find_program(VELKARO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VELKARO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         "libsdl2-2.0-0, libsdl2-image-2.0-0, libsdl2-ttf-2.0-0, libfontconfig1, libsqlite3-0, libx11-6, libc6, libstdc++6, ")
endif()
include(CPack)
