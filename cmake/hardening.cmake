# Debian's hardening (dpkg-buildflags with hardening=+all) in every build but the sanitizers' and
# the fuzzers', whose run-time libraries do checks of their own: position-independent code, stack
# protector, fortified calls, stack clash probes, control-flow protection where the processor has
# it, format checks, and a read-only, eagerly bound relocation table.
include(CheckCXXCompilerFlag)

if(ROWMARK_SANITIZE OR ROWMARK_FUZZ)
  return()
endif()

# Executables position-independent, as Debian's compilers make them anyway; what is already
# position-independent for a shared object (-fPIC) stays so.
set(rowmark_pic "$<OR:$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>,$<IN_LIST:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY;MODULE_LIBRARY>>")
add_compile_options("$<$<NOT:${rowmark_pic}>:-fPIE>")
add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>")

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Fortified calls need the optimiser to know the sizes; at -O0 glibc warns instead.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)

# Each where this compiler and processor have it: -fcf-protection on x86, branch protection on arm64.
foreach(flag -fstack-clash-protection -fcf-protection -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "ROWMARK_HAS${flag}" var)
  check_cxx_compiler_flag("${flag} -Werror" ${var})
  if(${var})
    add_compile_options(${flag})
  endif()
endforeach()

add_link_options(-Wl,-z,relro -Wl,-z,now)
