# Run by the install after its rules: the directories it made (noted by cmake/NoteNewDirs.cmake)
# get 0755. mkdir gives them the installing user's umask, so under umask 077 an install into
# /usr/local or /opt would make bin/ and share/ that nobody else can enter. Directories that
# were there before are the system's, left as they are.
if(NOT CMAKE_HOST_UNIX)
    return()
endif()
foreach(dir IN LISTS D88CUT_NEW_DIRS)
    if(IS_DIRECTORY "${dir}")
        execute_process(COMMAND chmod 0755 "${dir}" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "could not make ${dir} readable to all (chmod 0755)")
        endif()
    endif()
endforeach()
