# Warnings apply to our own targets only; every target calls zov_warnings().
function(zov_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
endfunction()
