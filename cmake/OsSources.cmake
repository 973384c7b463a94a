# zov_os_sources(TARGET STEM ...): for each STEM, the file of the system being built for:
# STEM_win32.cpp on Windows; on Linux STEM_linux.cpp, else STEM_posix.cpp (what any POSIX
# system has). A stem with no file for the system adds nothing: the one way per-OS files
# are chosen.
function(zov_os_sources target)
  foreach(stem IN LISTS ARGN)
    if(WIN32)
      set(candidates ${stem}_win32.cpp)
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      set(candidates ${stem}_linux.cpp ${stem}_posix.cpp)
    else()
      set(candidates ${stem}_posix.cpp)
    endif()
    foreach(file IN LISTS candidates)
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        target_sources(${target} PRIVATE ${file})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
