# What `cmake --install` puts in place: the four programs, and for the wizard a menu
# entry and its icon where desktops look for them.
include(GNUInstallDirs)

install(TARGETS zovflash zovimg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
if(TARGET zovsim)  # not on Windows
  install(TARGETS zovsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()

if(TARGET zovprog)
  install(TARGETS zovprog RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT wizard)
endif()
if(TARGET zovprog AND NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/zovprog.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT wizard)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/zovprog.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps COMPONENT wizard)
endif()
