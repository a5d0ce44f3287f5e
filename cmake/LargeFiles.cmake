# 64-bit file sizes and offsets in every unit, also on 32-bit POSIX systems (i686, armhf): a
# unit built without them fails stat() on any file past 2 GiB (EOVERFLOW), as the earlier output
# file d88cut replaces or the image d88info checks, and cannot seek past it. Set for the whole
# build, GoogleTest too, so that no unit sees another off_t or struct stat than the next.
# Windows has calls of its own for this (_fseeki64), which the file seams use.
# Where glibc offers it (2.34 and later), 64-bit time_t as well: a 32-bit build's stat() then
# keeps working after January 2038.
include(CheckCXXSourceCompiles)

if(NOT WIN32)
    add_compile_definitions(_FILE_OFFSET_BITS=64)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_DEFINITIONS -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
    check_cxx_source_compiles([[
        #include <ctime>
        #include <sys/types.h>
        #if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 34)
        #error glibc before 2.34 has no _TIME_BITS
        #endif
        static_assert(sizeof(time_t) == 8 && sizeof(off_t) == 8, "");
        int main() { return 0; }
    ]] D88CUT_HAVE_TIME_BITS_64)
    unset(CMAKE_REQUIRED_DEFINITIONS)
    unset(CMAKE_REQUIRED_QUIET)
    if(D88CUT_HAVE_TIME_BITS_64)
        add_compile_definitions(_TIME_BITS=64)
    endif()
endif()
