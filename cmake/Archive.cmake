# libarchive, which reads the archives (archive/), as the imported target d88cut::libarchive.
#
# - Natively: the system's (Debian: libarchive-dev). A static build (D88CUT_STATIC, the default)
#   links its static library and those of the codecs the enabled readers call (zip's AES and
#   its deflate, xz, zstd and bzip2 methods, 7z's LZMA), so the programs stay self-contained.
# - A cross build (MinGW-w64, the Linux targets of tests/cross.sh): Debian has no libarchive for
#   it, so the configure builds one, static, with zlib and liblzma, from Debian's source
#   packages into BUILD/libarchive (cmake/build-libarchive.sh, which keeps it until its inputs
#   change).
# - D88CUT_ARCHIVE_PREFIX: a prefix holding such a build, used as it is.
set(D88CUT_ARCHIVE_PREFIX "" CACHE PATH "A prefix holding a static libarchive, liblzma and zlib")
if(NOT D88CUT_ARCHIVE_PREFIX AND CMAKE_CROSSCOMPILING)
    set(d88cut_archive_built ${CMAKE_BINARY_DIR}/libarchive)
    # A relative toolchain file is CMake's relative to the build tree, else to the source tree.
    set(d88cut_toolchain ${CMAKE_TOOLCHAIN_FILE})
    if(NOT IS_ABSOLUTE "${d88cut_toolchain}")
        if(EXISTS ${CMAKE_BINARY_DIR}/${d88cut_toolchain})
            set(d88cut_toolchain ${CMAKE_BINARY_DIR}/${d88cut_toolchain})
        else()
            set(d88cut_toolchain ${PROJECT_SOURCE_DIR}/${d88cut_toolchain})
        endif()
    endif()
    execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/build-libarchive.sh ${d88cut_toolchain}
                ${d88cut_archive_built}
        RESULT_VARIABLE d88cut_status)
    if(NOT d88cut_status EQUAL 0)
        message(FATAL_ERROR "libarchive could not be built for the cross build (above)")
    endif()
    set(d88cut_archive_prefix ${d88cut_archive_built})
else()
    set(d88cut_archive_prefix ${D88CUT_ARCHIVE_PREFIX})
endif()

# The Debian packages a native build takes libarchive and its codecs from: the one list, which
# cmake/needs.sh installs.
set(d88cut_archive_packages libarchive-dev nettle-dev liblzma-dev libzstd-dev libbz2-dev zlib1g-dev)

add_library(d88cut::libarchive INTERFACE IMPORTED)
if(d88cut_archive_prefix)
    set(d88cut_archive_find PATHS ${d88cut_archive_prefix} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    find_path(D88CUT_ARCHIVE_INCLUDE archive.h PATH_SUFFIXES include ${d88cut_archive_find})
    set(d88cut_archive_libraries)
    foreach(name archive lzma z)
        find_library(D88CUT_ARCHIVE_LIB_${name} NAMES lib${name}.a PATH_SUFFIXES lib
                     ${d88cut_archive_find})
        if(NOT D88CUT_ARCHIVE_LIB_${name})
            message(FATAL_ERROR "${d88cut_archive_prefix} holds no lib${name}.a: "
                                "cmake/build-libarchive.sh makes it")
        endif()
        list(APPEND d88cut_archive_libraries ${D88CUT_ARCHIVE_LIB_${name}})
    endforeach()
    # Its headers declare the functions for a static library (no dllimport on Windows).
    target_compile_definitions(d88cut::libarchive INTERFACE LIBARCHIVE_STATIC)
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
# The notices of what the programs carry linked in, for the packages: the copyright files of the
# system's libraries (Debian's), or those a prefix's build kept.
if(d88cut_archive_prefix)
    file(GLOB D88CUT_ARCHIVE_NOTICES ${d88cut_archive_prefix}/licences/*.txt)
elseif(D88CUT_STATIC)
    set(D88CUT_ARCHIVE_NOTICES)
    foreach(package libarchive13 zlib1g liblzma5 libzstd1 libbz2-1.0 libnettle8)
        if(EXISTS /usr/share/doc/${package}/copyright)
            list(APPEND D88CUT_ARCHIVE_NOTICES /usr/share/doc/${package}/copyright)
        endif()
    endforeach()
endif()

target_include_directories(d88cut::libarchive INTERFACE ${D88CUT_ARCHIVE_INCLUDE})
target_link_libraries(d88cut::libarchive INTERFACE ${d88cut_archive_libraries})
