# Run by cpack once it has made the packages: every entry of the .tar.gz owned by 0/0 (root),
# whoever built it. CPack's archives hold the builder's uid and gid (before CMake 4.3 and its
# CPACK_ARCHIVE_UID), which GNU tar run as root restores: unpacked over /usr/local, as the README
# installs it, an archive built by an ordinary user would give that user /usr/local/bin, which is
# on root's PATH. GNU tar unpacks it and packs the same entries again, in the same order, with
# their modes (-p, whatever the umask) and times, compressed without a time stamp.
find_program(D88CUT_TAR NAMES gtar tar REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.tar\\.gz$")
        set(tree "${package}.owners")
        file(REMOVE_RECURSE "${tree}")
        file(MAKE_DIRECTORY "${tree}")
        execute_process(COMMAND ${D88CUT_TAR} -tzf ${package} OUTPUT_FILE ${package}.entries
                        COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${D88CUT_TAR} -xpzf ${package} -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${D88CUT_TAR} --format=ustar --numeric-owner --owner=0 --group=0
                                --no-recursion -C ${tree} -T ${package}.entries -I "gzip -9n"
                                -cf ${package}.new COMMAND_ERROR_IS_FATAL ANY)
        file(RENAME ${package}.new ${package})
        file(REMOVE_RECURSE "${tree}" "${package}.entries")
    endif()
endforeach()
