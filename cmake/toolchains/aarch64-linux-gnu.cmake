# Cross-builds for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64),
# against the arm64 multiarch development packages (libfoo-dev:arm64) in /usr/lib/aarch64-linux-gnu.
# The programs it builds run on this machine under qemu-aarch64; ctest starts the tests through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries come from the target's multiarch folders, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The arm64 loader and libraries sit where the multiarch packages put them, so the emulator needs
# no sysroot of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
