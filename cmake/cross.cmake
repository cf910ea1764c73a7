# A build for another Debian architecture: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake
#   -DROWMARK_CROSS_ARCH=arm64 -DROWMARK_CROSS_ROOT=<that architecture's root>
# Debian's cross compiler for it, the headers and libraries of the root (scripts/cross_root.sh
# makes it), and qemu-user running what the build and the tests run of its own.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ROWMARK_CROSS_ARCH ROWMARK_CROSS_ROOT)
if(NOT ROWMARK_CROSS_ARCH OR NOT ROWMARK_CROSS_ROOT)
  message(FATAL_ERROR "cross.cmake needs ROWMARK_CROSS_ARCH and ROWMARK_CROSS_ROOT")
endif()

# Debian's name -> the compiler's prefix, the multiarch folder, the processor, qemu's name.
set(arches
    "arm64 aarch64-linux-gnu aarch64-linux-gnu aarch64 aarch64"
    "armhf arm-linux-gnueabihf arm-linux-gnueabihf arm arm"
    "i386 i686-linux-gnu i386-linux-gnu i686 i386"
    "ppc64el powerpc64le-linux-gnu powerpc64le-linux-gnu ppc64le ppc64le"
    "s390x s390x-linux-gnu s390x-linux-gnu s390x s390x"
    "amd64 x86_64-linux-gnu x86_64-linux-gnu x86_64 x86_64")
set(found)
foreach(entry IN LISTS arches)
  string(REPLACE " " ";" fields "${entry}")
  list(GET fields 0 name)
  if(name STREQUAL ROWMARK_CROSS_ARCH)
    set(found ${fields})
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "cross.cmake knows no architecture ${ROWMARK_CROSS_ARCH}")
endif()
list(GET found 1 prefix)
list(GET found 2 multiarch)
list(GET found 3 processor)
list(GET found 4 qemu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
set(CMAKE_CXX_COMPILER ${prefix}-g++)
set(CMAKE_SYSROOT ${ROWMARK_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH ${ROWMARK_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The target's dynamic loader and libraries come from the root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu} -L ${ROWMARK_CROSS_ROOT})
set(ROWMARK_CROSS_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE INTERNAL "What runs this build's programs")

set(ENV{PKG_CONFIG_LIBDIR} "${ROWMARK_CROSS_ROOT}/usr/lib/${multiarch}/pkgconfig:${ROWMARK_CROSS_ROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ROWMARK_CROSS_ROOT}")
set(ENV{PKG_CONFIG_PATH} "")
