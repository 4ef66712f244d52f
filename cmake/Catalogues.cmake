# The catalogues of the program's texts: po/<lang>.po compiled by msgfmt into
# locale/<lang>/LC_MESSAGES/velkaro.mo beside the program, and installed where libintl
# looks (share/locale). The texts are English in the code; `cmake --build build --target pot`
# writes po/velkaro.pot, the template a translator starts a new po/<lang>.po from.
include(GNUInstallDirs)
find_program(VELKARO_MSGFMT msgfmt REQUIRED)
find_program(VELKARO_XGETTEXT xgettext)

file(GLOB VELKARO_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
set(VELKARO_CATALOGUES)
foreach(po IN LISTS VELKARO_PO_FILES)
  get_filename_component(lang ${po} NAME_WE)
  set(folder ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES)
  add_custom_command(
    OUTPUT ${folder}/velkaro.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${VELKARO_MSGFMT} --check -o ${folder}/velkaro.mo ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${lang} catalogue")
  list(APPEND VELKARO_CATALOGUES ${folder}/velkaro.mo)
  install(FILES ${folder}/velkaro.mo DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES RENAME velkaro.mo)
endforeach()
add_custom_target(velkaro_catalogues ALL DEPENDS ${VELKARO_CATALOGUES})
add_dependencies(velkaro velkaro_catalogues)

if(VELKARO_XGETTEXT)
  file(GLOB VELKARO_TEXT_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/core/*.cpp
    ${CMAKE_SOURCE_DIR}/input/*.cpp ${CMAKE_SOURCE_DIR}/panel/*.cpp ${CMAKE_SOURCE_DIR}/modes/*.cpp)
  list(SORT VELKARO_TEXT_SOURCES)
  add_custom_target(pot
    COMMAND ${VELKARO_XGETTEXT} --from-code=UTF-8 --language=C++ --keyword=_ --keyword=N_
            --add-comments=TRANSLATORS --package-name=velkaro --package-version=${PROJECT_VERSION}
            --sort-by-file --no-location --output=${CMAKE_SOURCE_DIR}/po/velkaro.pot
            ${VELKARO_TEXT_SOURCES}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "Writing po/velkaro.pot")
endif()
