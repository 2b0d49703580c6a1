# The package: the programs and everything they expect beside themselves share one folder,
# PREFIX/lib/lettrova, because the program folder is where the executable lies. PREFIX/bin holds
# relative links to the programs; the desktop entry and the icon go where desktops look.
set(LETTROVA_INSTALL_FOLDER lib/lettrova)
set(lettrova_program_dir ${CMAKE_BINARY_DIR}/bin)

foreach(program lettrova lettrova-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${LETTROVA_INSTALL_FOLDER})
    install(CODE "
      set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(MAKE_DIRECTORY \"\${bin_dir}\")
      message(STATUS \"Installing: \${bin_dir}/${program}\")
      file(CREATE_LINK ../${LETTROVA_INSTALL_FOLDER}/${program} \"\${bin_dir}/${program}\" SYMBOLIC)")
  endif()
endforeach()

install(DIRECTORY ${lettrova_program_dir}/Samples DESTINATION ${LETTROVA_INSTALL_FOLDER})
install(FILES ${lettrova_program_dir}/HAND-M.CUR ${lettrova_program_dir}/drag.ico
        DESTINATION ${LETTROVA_INSTALL_FOLDER})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/lettrova.desktop DESTINATION share/applications)
install(FILES ${lettrova_program_dir}/lettrova.png DESTINATION share/icons/hicolor/256x256/apps)
