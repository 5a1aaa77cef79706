# Cross-building with Debian's cross toolchains and the target's -dev packages installed
# through multi-arch (scripts/install-unit-deps cross ARCH). Included by the toolchain file of
# each architecture after it has set ZIB_TARGET_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ZIB_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZIB_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZIB_TARGET_TRIPLET})

# Libraries and headers from the target's multi-arch folders only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${ZIB_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# The host's pkg-config, reading the target's .pc files only (Debian ships no
# triplet-prefixed wrapper in every release).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ZIB_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The tests run under qemu-user, called by name: binfmt_misc is not mounted on every machine,
# so a program under it cannot exec another program of its architecture either.
# They load the target's multi-arch libraries (/lib/TRIPLET, as on the board), not the cross
# toolchain's copy under /usr/TRIPLET: that C library can be older than the multi-arch one,
# and its loader then crashes the first thread a program starts.
# ZIB_QEMU_USER tells a test that needs such an exec (a "threadsafe" death test) to skip.
find_program(ZIB_QEMU_USER NAMES ${ZIB_QEMU_USER_NAME}-static ${ZIB_QEMU_USER_NAME})
if(ZIB_QEMU_USER)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIB_QEMU_USER} -L / -E ZIB_QEMU_USER=1)
endif()
