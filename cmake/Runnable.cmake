# zov_runnable(VAR TARGET): the command that starts TARGET, a program of this build, from a
# test or a build step: the program itself, or in a cross-build for Linux a script in
# ZOV_RUNNABLE_DIR that starts it under CMAKE_CROSSCOMPILING_EMULATOR. An emulated program
# cannot start one of its own architecture by itself (QEMU's user mode emulates one
# process), and no binfmt_misc registration is assumed.
# ZOV_RUNNABLE_DIR: the folder that holds those commands under the programs' names.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  set(ZOV_RUNNABLE_DIR ${CMAKE_BINARY_DIR}/emulated)
else()
  set(ZOV_RUNNABLE_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

function(zov_runnable var target)
  if(ZOV_RUNNABLE_DIR STREQUAL CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
    return()
  endif()
  set(script ${ZOV_RUNNABLE_DIR}/${target})
  get_property(made GLOBAL PROPERTY zov_runnable_${target})
  if(NOT made)
    # The emulator started through a link of the program's name, so that the process has
    # that name (/proc/PID/comm, which the port list shows for a port's holder), as it has
    # on the machine the program is built for.
    set(named ${ZOV_RUNNABLE_DIR}/by-name/${target})
    set(emulator_options ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(POP_FRONT emulator_options emulator)
    file(MAKE_DIRECTORY ${ZOV_RUNNABLE_DIR}/by-name)
    file(CREATE_LINK ${emulator} ${named} SYMBOLIC)
    set(command "'${named}' ")
    foreach(word IN LISTS emulator_options)
      string(APPEND command "'${word}' ")
    endforeach()
    # exec: the emulator takes the script's process, so that signals and the exit status
    # (a signal's death included) are the program's.
    file(GENERATE OUTPUT ${script}
         CONTENT "#!/bin/sh\nexec ${command}'$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set_property(GLOBAL PROPERTY zov_runnable_${target} TRUE)
  endif()
  set(${var} ${script} PARENT_SCOPE)
endfunction()
