# Cross-build for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64)
# against the arm64 packages of Debian's multiarch (qt6-base-dev:arm64, libgtest-dev:arm64,
# ...): their libraries are in /usr/lib/aarch64-linux-gnu, their headers the shared /usr/include.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The package's architecture in Debian's name for it.
set(ZOV_DEBIAN_ARCH arm64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Tests and build steps that run our programs go through QEMU's user mode. The programs
# start with multiarch's arm64 loader, /lib/ld-linux-aarch64.so.1, which finds the libraries
# they were linked against in /usr/lib/aarch64-linux-gnu. No -L /usr/aarch64-linux-gnu: that
# loader is the cross toolchain's, of another release of the C library than the libc.so.6 it
# then finds in multiarch, and the pair hangs in the first pthread_create. The static QEMU,
# so that an LD_PRELOAD meant for the arm64 program is not read by QEMU itself.
find_program(ZOV_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(ZOV_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZOV_QEMU_AARCH64})
endif()
