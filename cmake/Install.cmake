# Install layout: the programs and their resources live together under <libdir>/coiltrek, where
# the game finds its resources (a "resources" folder above the program):
#   <libdir>/coiltrek/bin/{coiltrek, coiltrek-gameserver, coiltrek-play}
#   <libdir>/coiltrek/resources/{images, layouts, sounds, server}
#   <bindir>/coiltrek-play -> the launcher (local server + game), <bindir>/coiltrek -> the game
#   <datadir>/applications/coiltrek.desktop, <datadir>/icons/hicolor/256x256/apps/coiltrek.png
include(GNUInstallDirs)
set(_home ${CMAKE_INSTALL_LIBDIR}/coiltrek)
install(TARGETS coiltrek coiltrek-gameserver RUNTIME DESTINATION ${_home}/bin)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/coiltrek-play.sh DESTINATION ${_home}/bin RENAME coiltrek-play)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${_home}/resources PATTERN "*.py" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/coiltrek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
  RENAME coiltrek.png)
foreach(_program coiltrek coiltrek-play)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(RELATIVE_PATH _target \"\${_bin}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_home}/bin/${_program}\")
    file(CREATE_LINK \"\${_target}\" \"\${_bin}/${_program}\" SYMBOLIC)
  ")
endforeach()
