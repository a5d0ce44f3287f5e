# Cross build for 32-bit x86 (i686) with Debian's g++-i686-linux-gnu. An x86-64 Linux kernel runs
# its programs itself, so its tests run natively there:
#   cmake -S . -B build-i686 --toolchain cmake/i686-linux-gnu.cmake && cmake --build build-i686
# tests/cross.sh i686 builds it and runs every test.
set(D88CUT_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(D88CUT_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
