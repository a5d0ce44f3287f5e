# libarchive, which reads the archives (archive/), as the imported target d88cut::libarchive.
#
# - Natively: the system's (Debian: libarchive-dev). A static build (D88CUT_STATIC, the default)
#   links its static library and those of the codecs the enabled readers call (zip's AES and
#   its deflate, xz, zstd and bzip2 methods, 7z's LZMA), so the programs stay self-contained.
# - D88CUT_ARCHIVE_PREFIX: a prefix holding a static libarchive built with only the readers
#   used and its codecs zlib and liblzma (cmake/build-libarchive.sh makes one from Debian's
#   sources for a cross build, which Debian has no libarchive for).
set(D88CUT_ARCHIVE_PREFIX "" CACHE PATH "A prefix holding a static libarchive, liblzma and zlib")

# The Debian packages a native build takes libarchive and its codecs from: the one list, which
# cmake/needs.sh installs.
set(d88cut_archive_packages libarchive-dev nettle-dev liblzma-dev libzstd-dev libbz2-dev zlib1g-dev)

add_library(d88cut::libarchive INTERFACE IMPORTED)
if(D88CUT_ARCHIVE_PREFIX)
    set(d88cut_archive_find PATHS ${D88CUT_ARCHIVE_PREFIX} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_path(D88CUT_ARCHIVE_INCLUDE archive.h PATH_SUFFIXES include ${d88cut_archive_find})
    set(d88cut_archive_libraries)
    foreach(name archive lzma z)
        find_library(D88CUT_ARCHIVE_LIB_${name} NAMES lib${name}.a PATH_SUFFIXES lib
                     ${d88cut_archive_find})
        if(NOT D88CUT_ARCHIVE_LIB_${name})
            message(FATAL_ERROR "${D88CUT_ARCHIVE_PREFIX} holds no lib${name}.a: "
                                "cmake/build-libarchive.sh makes it")
        endif()
        list(APPEND d88cut_archive_libraries ${D88CUT_ARCHIVE_LIB_${name}})
    endforeach()
    # Its headers declare the functions for a static library (no dllimport on Windows).
    target_compile_definitions(d88cut::libarchive INTERFACE LIBARCHIVE_STATIC)
    if(WIN32)
        # libarchive's Windows code asks the system for its crypto provider and code pages.
        list(APPEND d88cut_archive_libraries bcrypt)
    endif()
else()
    find_path(D88CUT_ARCHIVE_INCLUDE archive.h)
    if(D88CUT_STATIC AND NOT MSVC AND NOT APPLE)
        set(d88cut_archive_names archive nettle lzma zstd bz2 z)
        set(d88cut_archive_suffix .a)
    else()
        set(d88cut_archive_names archive)
        set(d88cut_archive_suffix "")
    endif()
    set(d88cut_archive_libraries)
    set(d88cut_archive_missing FALSE)
    foreach(name ${d88cut_archive_names})
        find_library(D88CUT_ARCHIVE_LIB_${name} NAMES lib${name}${d88cut_archive_suffix} ${name})
        if(NOT D88CUT_ARCHIVE_LIB_${name})
            set(d88cut_archive_missing TRUE)
        endif()
        list(APPEND d88cut_archive_libraries ${D88CUT_ARCHIVE_LIB_${name}})
    endforeach()
    if(NOT D88CUT_ARCHIVE_INCLUDE OR d88cut_archive_missing)
        string(REPLACE ";" " " d88cut_archive_packages "${d88cut_archive_packages}")
        message(FATAL_ERROR "The build needs libarchive and its codecs (Debian: "
                            "${d88cut_archive_packages}): cmake/needs.sh installs them")
    endif()
endif()
target_include_directories(d88cut::libarchive INTERFACE ${D88CUT_ARCHIVE_INCLUDE})
target_link_libraries(d88cut::libarchive INTERFACE ${d88cut_archive_libraries})
