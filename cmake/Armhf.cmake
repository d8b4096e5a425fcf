# Cross-builds for 32-bit ARM phones (ARMv7, hard float) with clang and Debian's armhf multiarch libraries. The
# programs that the build and the tests run go through qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_CXX_COMPILER_TARGET arm-linux-gnueabihf)

# Only the armhf variants of the libraries; CMake's own find calls keep to them through the library architecture.
set(PKG_CONFIG_EXECUTABLE arm-linux-gnueabihf-pkg-config CACHE FILEPATH "pkg-config for armhf")

# qemu-arm finds the armhf loader and C library in their multiarch folders. Pointing it at the cross toolchain's
# copies with -L would mix two C libraries in one process.
find_program(KVN_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KVN_QEMU_ARM})
