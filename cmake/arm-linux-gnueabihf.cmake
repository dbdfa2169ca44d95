# Cross build for armhf, 32-bit ARM with hardware floating point (make test-armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CYLGEN_TRIPLET arm-linux-gnueabihf)
set(CYLGEN_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
