# 32-bit ARM with hardware floating point, as the unit's board usually runs.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZIB_TARGET_TRIPLET arm-linux-gnueabihf)
set(ZIB_QEMU_USER_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-cross.cmake)
