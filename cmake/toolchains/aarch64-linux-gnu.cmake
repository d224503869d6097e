# Cross-build for 64-bit ARM Linux (a Raspberry Pi 3 or later on a 64-bit
# OS) with Debian's cross compiler (g++-aarch64-linux-gnu). The built
# programs run on this machine under qemu-user, which the tests use as the
# emulator; no binfmt registration is needed.
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# scripts/cross-test.sh aarch64 does that with a GoogleTest built for the
# target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's libraries live in /usr/aarch64-linux-gnu; add the prefix of
# a GoogleTest built for the target with -DCMAKE_FIND_ROOT_PATH.
if(NOT CMAKE_FIND_ROOT_PATH)
  set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically: the two programs copy to any 64-bit ARM system with
# nothing else to install, and qemu needs no -L. (With -L, qemu looks up
# every absolute path in the target's library tree first, so "/" names
# /usr/aarch64-linux-gnu and a directory opened as "/" is the wrong one.)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
