# The Debian package: what cmake/Install.cmake installs, and the programs' man pages
# (made from --help by help2man). `scripts/package.sh` builds it.
include(GNUInstallDirs)

find_program(ZOV_HELP2MAN help2man)
# The wizard takes only P= and C= and opens its window: it has no --help to read.
set(zov_man_programs zovflash zovsim zovimg)
set(zov_man_name_zovflash "program ZOV-100 devices over serial lines, several at once")
set(zov_man_name_zovsim "a simulated ZOV-100 device on a pseudo-terminal")
set(zov_man_name_zovimg "build, inspect, unpack and check ZOV-100 firmware containers")
if(ZOV_HELP2MAN)
  set(zov_man_pages)
  foreach(program IN LISTS zov_man_programs)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
    zov_runnable(run ${program})
    # gzip -n: no time stamp, so that the package is the same from build to build.
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${ZOV_HELP2MAN} --no-info --no-discard-stderr
              --version-string=${PROJECT_VERSION} "--name=${zov_man_name_${program}}"
              --output=${CMAKE_BINARY_DIR}/man/${program}.1 ${run}
      COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${program}.1
      DEPENDS ${program}
      COMMENT "Man page of ${program} from its --help"
      VERBATIM)
    list(APPEND zov_man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${zov_man_pages})
  install(FILES ${zov_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  message(STATUS "help2man not found: the package will have no man pages")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zovprog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zovprog developers <zovprog@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-programs the firmware of ZOV-100 devices over RS-232")
set(CPACK_PACKAGE_DESCRIPTION
    "zovflash programs ZOV-100 devices from the command line, several at once; zovsim\n"
    "plays a ZOV-100 on a pseudo-terminal; zovimg builds and checks firmware containers;\n"
    "zovprog is the six-step wizard.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# A cross-build's package is of the target's architecture (its toolchain names it), not the
# build machine's.
if(ZOV_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZOV_DEBIAN_ARCH})
endif()
# Library dependencies (libstdc++, Qt) found by dpkg-shlibdeps from the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
