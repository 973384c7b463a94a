# The Debian package: what cmake/Install.cmake installs, and the programs' man pages
# (made from --help by help2man). `scripts/package.sh` builds it.
include(GNUInstallDirs)

find_program(ZOV_HELP2MAN help2man)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The wizard takes only P= and C= and opens its window: it has no --help to read.
set(zov_man_programs zovflash zovsim zovimg)
set(zov_man_name_zovflash "program ZOV-100 devices over serial lines, several at once")
set(zov_man_name_zovsim "a simulated ZOV-100 device on a pseudo-terminal")
set(zov_man_name_zovimg "build, inspect, unpack and check ZOV-100 firmware containers")
# zovimg's commands have options of their own: its page shows every command's help.
set(zov_man_help_zovflash --help)
set(zov_man_help_zovsim --help)
set(zov_man_help_zovimg --help-all)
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
              --help-option=${zov_man_help_${program}}
              --include=${PROJECT_SOURCE_DIR}/cmake/man_see_also.h2m
              --output=${CMAKE_BINARY_DIR}/man/${program}.1 ${run}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/man_tidy.py
              ${CMAKE_BINARY_DIR}/man/${program}.1
      COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${program}.1
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/man_see_also.h2m
              ${PROJECT_SOURCE_DIR}/cmake/man_tidy.py
      COMMENT "Man page of ${program} from its --help"
      VERBATIM)
    list(APPEND zov_man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${zov_man_pages})
  install(FILES ${zov_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
else()
  message(STATUS "help2man not found: the package will have no man pages")
endif()

# The wizard has no --help to read: its page is written by hand.
if(TARGET zovprog)
  configure_file(${PROJECT_SOURCE_DIR}/resources/zovprog.1 ${CMAKE_BINARY_DIR}/man/zovprog.1 @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/zovprog.1.gz
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/zovprog.1
    DEPENDS ${CMAKE_BINARY_DIR}/man/zovprog.1
    COMMENT "Man page of zovprog"
    VERBATIM)
  add_custom_target(zovprog_man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/man/zovprog.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/zovprog.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT wizard)
endif()

# Who answers for the package; set it for a build that is handed on
# (cmake -DZOV_PACKAGE_MAINTAINER="Name <address>").
set(ZOV_PACKAGE_MAINTAINER "zovprog developers <zovprog@example.org>"
    CACHE STRING "Maintainer of the Debian package: a name and a mail address")
# The date of this version's changelog entry, as Debian changelogs write it.
set(ZOV_RELEASE_DATE "Thu, 01 Jan 2026 00:00:00 +0000")

# /usr/share/doc/zovprog: the README the man pages refer to, the copyright in Debian's
# machine-readable form, and the changelog (a native package's, so changelog.gz).
set(zov_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zovprog)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in
               ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  COMMENT "The package's changelog"
  VERBATIM)
add_custom_target(zov_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/resources/debian/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${zov_doc_dir} COMPONENT tools)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zovprog)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZOV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-programs the firmware of ZOV-100 devices over RS-232")
# One text: set() with several parts would join them with ";", which dpkg shows.
set(CPACK_PACKAGE_DESCRIPTION
    "zovflash programs ZOV-100 devices from the command line, several at once;\nzovsim plays a ZOV-100 on a pseudo-terminal; zovimg builds and checks firmware\ncontainers; zovprog is the six-step wizard.")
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
