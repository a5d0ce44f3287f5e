# Shared by the toolchain files for Linux targets built with Debian's cross compilers
# (g++-TRIPLET): each sets D88CUT_TRIPLET, CMAKE_SYSTEM_PROCESSOR and, where the build host
# cannot run the target's programs itself, D88CUT_QEMU (qemu-user-static's name for the CPU).
# GoogleTest is then built from /usr/src/googletest for the target (the googletest package).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${D88CUT_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${D88CUT_TRIPLET}-g++)

# The target's libraries are those in the cross sysroot. The host's own GoogleTest is built for
# the host and must not be found; header-only packages are taken from the host (see below).
set(D88CUT_SYSROOT /usr/${D88CUT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${D88CUT_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# nlohmann-json is headers and a CMake package under /usr/share, the same for every target.
if(NOT DEFINED nlohmann_json_DIR AND EXISTS /usr/share/cmake/nlohmann_json)
    set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "")
endif()

# How ctest starts the target's programs: qemu-user with the sysroot's dynamic loader and
# libraries, or, for a target the build host runs itself, the sysroot's loader directly (the
# host need not have the target's libraries installed). The programs are linked statically and
# need neither.
if(D88CUT_QEMU)
    find_program(D88CUT_QEMU_PROGRAM qemu-${D88CUT_QEMU}-static qemu-${D88CUT_QEMU})
    if(D88CUT_QEMU_PROGRAM)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${D88CUT_QEMU_PROGRAM} -L ${D88CUT_SYSROOT})
    endif()
elseif(D88CUT_LOADER)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${D88CUT_SYSROOT}/lib/${D88CUT_LOADER}
        --library-path ${D88CUT_SYSROOT}/lib)
endif()
