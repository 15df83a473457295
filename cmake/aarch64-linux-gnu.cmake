# Cross-building for AArch64 Linux on a Debian host with the arm64 architecture added
# (tools/aarch64/install_packages.sh): Debian's cross compiler, the arm64 libraries
# installed multi-arch under /usr/lib/aarch64-linux-gnu, and qemu to run what is built.
#
#   cmake -S . -B build/aarch64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg_check_modules would otherwise ask the host's pkg-config and link x86-64 libraries;
# this wrapper searches only the arm64 pkgconfig folders.
find_program(AARCH64_PKG_CONFIG aarch64-linux-gnu-pkg-config REQUIRED)
set(PKG_CONFIG_EXECUTABLE ${AARCH64_PKG_CONFIG} CACHE FILEPATH "pkg-config for arm64" FORCE)

# Test binaries, gtest_discover_tests' listing and the generators run through user-mode
# emulation (binfmt_misc need not be set up). No -L: the arm64 loader and libraries are
# installed multi-arch where qemu finds them, and the cross toolchain's own sysroot must
# not be mixed in.
find_program(AARCH64_EMULATOR qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${AARCH64_EMULATOR})
