# Run by cpack once it has made the packages: every entry of a .tar.gz owned by 0/0 (root),
# whoever built it. CPack's archive generator (before CMake 4.3) records the builder's uid and
# gid, and GNU tar run as root, as the install into /usr/local is, restores them: unpacked over
# /usr/local, an archive built by an ordinary user would give that user /usr/local/bin, which is
# on root's PATH. The archive is unpacked and packed again by GNU tar: the same entries in the
# same order, with their modes and times.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.tar\\.gz$")
        continue()
    endif()
    find_program(D88CUT_TAR NAMES gtar tar)
    find_program(D88CUT_GZIP gzip)
    execute_process(COMMAND ${D88CUT_TAR} --version OUTPUT_VARIABLE tarVersion ERROR_QUIET)
    if(NOT tarVersion MATCHES "GNU tar" OR NOT D88CUT_GZIP)
        message(FATAL_ERROR "${package}: GNU tar and gzip are needed to give its entries to root")
    endif()

    set(work "${package}.owners")
    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}/tree")
    execute_process(COMMAND ${D88CUT_TAR} -tzf ${package} OUTPUT_FILE ${work}/entries
                    RESULT_VARIABLE listed)
    # -p: the modes as the archive has them, whatever the umask of whoever packs it.
    execute_process(COMMAND ${D88CUT_TAR} -xpzf ${package} -C ${work}/tree RESULT_VARIABLE unpacked)
    execute_process(
        COMMAND ${D88CUT_TAR} --format=ustar --numeric-owner --owner=0 --group=0 --no-recursion
                -C ${work}/tree -T ${work}/entries -cf -
        COMMAND ${D88CUT_GZIP} -9n
        OUTPUT_FILE ${work}/archive.tar.gz
        RESULTS_VARIABLE packed)
    if(NOT listed EQUAL 0 OR NOT unpacked EQUAL 0 OR NOT packed STREQUAL "0;0")
        message(FATAL_ERROR "${package}: could not pack it again with root as owner")
    endif()
    file(RENAME ${work}/archive.tar.gz ${package})
    file(REMOVE_RECURSE "${work}")
endforeach()
