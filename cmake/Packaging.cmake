# CPack: `cmake --build BUILD --target package` makes the packages of this build tree, from the
# install rules in cmake/Install.cmake. A Linux build gives a Debian package and a .tar.gz with
# the same tree under a versioned top folder, the MinGW-w64 cross build (or any Windows build) a
# .zip, other systems a .tar.gz.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the d88cut authors")
set(CPACK_PACKAGE_CONTACT "${D88CUT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "cut the driver and music files out of a D88 floppy-disk image")
# Lines within 80 characters, as Debian's control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "d88cut walks the disks of a D88 floppy-disk image file, recognises the three\n"
    "disks of a set by their identification sector and cuts the driver and music\n"
    "files out of Disk A, byte for byte. It never writes a byte it did not read\n"
    "from the image and never leaves a file half written.\n"
    "\n"
    "d88info shows what a D88 image holds, one fact per line, and what d88cut does\n"
    "with each of its disks, naming every sector it reads that the drive reported\n"
    "as bad; --check lists every structural anomaly of the image and --json gives\n"
    "the report as JSON.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" processor)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
    else()
        set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win32)
    endif()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB TGZ)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-linux-${processor})
else()
    string(TOLOWER "${CMAKE_SYSTEM_NAME}" system)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${system}-${processor})
endif()

# d88cut_<version>_<arch>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Computed by dpkg-shlibdeps from what the executables link; the static ones need nothing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The staged tree is installed by the rules of cmake/Install.cmake, which give it its modes and
# strip it; once made, the .tar.gz is given to root, whoever built it.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/CPackOwners.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/CPackProjectConfig.cmake)

include(CPack)
