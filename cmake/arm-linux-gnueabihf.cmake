# Cross build for 32-bit ARM with hardware floating point (armhf: little-endian, 32-bit) with
# Debian's g++-arm-linux-gnueabihf; its tests run under qemu-user (qemu-user-static):
#   cmake -S . -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake
# tests/cross.sh armhf builds it and runs every test.
set(D88CUT_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(D88CUT_QEMU arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
# GCC notes on every std::sort of a struct with a 64-bit member that GCC 7 passed such arguments
# differently from GCC 6; nothing here links with code built by GCC 6.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
