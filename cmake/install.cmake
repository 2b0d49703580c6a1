# The install layout of a desktop package (GNUInstallDirs, relative to the prefix):
#   bin/                                 lettrova, lettrova-cli
#   share/lettrova/                      the program folder of the installed window: Samples/,
#                                        HAND-M.CUR, drag.ico, skins/o.cjs (a sample to copy)
#   share/applications, share/metainfo   desktop entry and AppStream metainfo
#   share/icons/hicolor/*/apps           lettrova.svg and lettrova.png from 16 to 256 pixels
#   share/man/man1                       lettrova.1, lettrova-cli.1
#   share/bash-completion, zsh, fish     completions of lettrova-cli
#   share/doc/lettrova/copyright         the licence
# Every file goes through install(), so install_manifest.txt lists all of them.
set(lettrova_program_dir ${CMAKE_BINARY_DIR}/bin)

# Debian's zsh reads vendor-completions; upstream zsh and the other systems read site-functions.
if(EXISTS /etc/debian_version)
  set(zsh_completion_default ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(zsh_completion_default ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(LETTROVA_ZSH_COMPLETION_DIR ${zsh_completion_default} CACHE STRING
    "Where the zsh completion is installed, relative to the prefix")

foreach(program lettrova lettrova-cli)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(DIRECTORY ${lettrova_program_dir}/Samples DESTINATION ${LETTROVA_INSTALL_DATADIR})
install(FILES ${lettrova_program_dir}/HAND-M.CUR ${lettrova_program_dir}/drag.ico
        DESTINATION ${LETTROVA_INSTALL_DATADIR})
install(FILES ${PROJECT_SOURCE_DIR}/skins/o.cjs DESTINATION ${LETTROVA_INSTALL_DATADIR}/skins)

install(FILES ${PROJECT_SOURCE_DIR}/data/org.varnhold.lettrova.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/data/org.varnhold.lettrova.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(icon_dir ${PROJECT_BINARY_DIR}/data/icons)
install(FILES ${icon_dir}/lettrova.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${LETTROVA_ICON_SIZES})
  install(FILES ${icon_dir}/lettrova-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME lettrova.png)
endforeach()

if(LETTROVA_MAN_PAGES)
  install(FILES ${PROJECT_BINARY_DIR}/man/lettrova.1.gz ${PROJECT_BINARY_DIR}/man/lettrova-cli.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/completions/lettrova-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME lettrova-cli)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_lettrova-cli
        DESTINATION ${LETTROVA_ZSH_COMPLETION_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/completions/lettrova-cli.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lettrova
        RENAME copyright)
