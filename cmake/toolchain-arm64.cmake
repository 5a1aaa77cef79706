# 64-bit ARM.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZIB_TARGET_TRIPLET aarch64-linux-gnu)
set(ZIB_QEMU_USER_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-cross.cmake)
