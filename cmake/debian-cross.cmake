# Shared part of the ARM toolchain files: Debian's cross compiler for CYLGEN_TRIPLET and the target's multiarch
# libraries (tools/install-deps.sh installs both); the tests run under CYLGEN_QEMU, so no binfmt registration
# is needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CYLGEN_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${CYLGEN_TRIPLET})
# The programs run on the target's multiarch libraries (libc6:arm64 and the like, under / like the build
# machine's own): the cross compiler's copy of the C library under /usr/${CYLGEN_TRIPLET} is another build,
# whose loader does not match the multiarch libc the programs' other libraries bring (a forked child then
# hangs or crashes). Absolute, since the process tests start programs through it with execve.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${CYLGEN_QEMU} -L /)
# Libraries, headers and CMake package files of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${CYLGEN_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${CYLGEN_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} /)
