# Run by cpack once the packages' tree is staged, before any package is made from it: every
# directory and executable 0755, every other file 0644. The staging makes directories with the
# builder's umask, and the archives keep the modes they find, so a package built under umask 077
# would ship directories only root can enter (and a tar of it unpacked into /usr/local would
# close /usr/local/bin to everyone else).
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(dirs "")
set(executables "")
set(others "")
foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}")
        continue()
    elseif(IS_DIRECTORY "${entry}")
        list(APPEND dirs "${entry}")
    else()
        execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE notExecutable)
        if(notExecutable EQUAL 0)
            list(APPEND executables "${entry}")
        else()
            list(APPEND others "${entry}")
        endif()
    endif()
endforeach()
list(APPEND dirs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(CHMOD ${dirs} ${executables} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(others)
    file(CHMOD ${others} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
