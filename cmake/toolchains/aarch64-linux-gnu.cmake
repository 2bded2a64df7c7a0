# Cross-build for 64-bit ARM Linux with Debian's cross toolchain
# (crossbuild-essential-arm64) and the arm64 development packages installed
# beside the machine's own (multiarch, /usr/lib/aarch64-linux-gnu). Programs
# built here run on this machine under qemu-user.
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and packages only for the target: the toolchain's own
# folder and the multiarch folders under the machine's root, which the
# library architecture above selects. Programs (pkg-config, help2man) are the
# machine's own.
set (CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set (PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config of the target's libraries")

# Test discovery, ctest and the build's own tools (the LV2 description writer)
# run each program of the target through the emulator. Its root is the
# machine's own, whose arm64 loader, C and C++ libraries (multiarch) match the
# other arm64 libraries there: the toolchain's folder holds a C library of
# another build, and its loader with the multiarch C library hangs in the
# first thread a program starts.
set (CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
