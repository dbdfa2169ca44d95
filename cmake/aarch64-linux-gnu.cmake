# Cross build for arm64 (make test-arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CYLGEN_TRIPLET aarch64-linux-gnu)
set(CYLGEN_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
