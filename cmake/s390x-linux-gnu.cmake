# Cross build for IBM Z (s390x: big-endian, 64-bit) with Debian's g++-s390x-linux-gnu; its tests
# run under qemu-user (qemu-user-static):
#   cmake -S . -B build-s390x --toolchain cmake/s390x-linux-gnu.cmake && cmake --build build-s390x
# tests/cross.sh s390x builds it and runs every test.
set(D88CUT_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(D88CUT_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
