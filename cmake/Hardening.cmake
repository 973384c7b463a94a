# The hardening Debian builds its packages with: checked string and memory functions
# (they need optimisation, so not in Debug), and relocations made read-only at start-up.
# Sanitizer builds keep their own flags.
if(NOT WIN32 AND NOT ZOV_SANITIZE AND NOT ZOV_TSAN AND NOT ZOV_FUZZ)
  set(zov_optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  add_compile_options($<${zov_optimised}:-U_FORTIFY_SOURCE> $<${zov_optimised}:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro,-z,now)
endif()
