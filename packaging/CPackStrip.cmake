# Run by cpack once the packages' tree is staged and stripped: the programs lose what Debian's
# own packaging strips besides the symbols, the compilers' version strings in .comment (a static
# program carries those of every library it links) and .note, so lintian finds nothing unneeded.
if(NOT CPACK_D88CUT_OBJCOPY)
    return()
endif()
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${CPACK_D88CUT_OBJCOPY} --remove-section=.comment
                                --remove-section=.note "${file}" RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
            message(FATAL_ERROR "${file}: objcopy could not remove .comment and .note")
        endif()
    endif()
endforeach()
