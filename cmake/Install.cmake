# What `cmake --install` and the packages put where. On Windows one flat folder: the two
# executables beside README.txt and LICENSE.txt, whose lines end with CR LF so that every Windows
# editor shows them as lines. Elsewhere the usual tree, as a Debian package has it: bin/, the man
# pages gzipped in share/man/man1, README, changelog and copyright in share/doc/d88cut with
# d88info's reference in its docs/ (where the README links to it), and the JSON Schema of
# d88info --json in share/d88cut, where programs that read the document find it.
include(GNUInstallDirs)

# Directories 0755 whatever the umask of whoever installs: CMake makes them with mkdir, which the
# umask narrows (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS too), so that under umask 077 an
# install into /usr/local would make a bin/ nobody else can enter. Before a component's rules run,
# the directories its files go to (DIRS, relative to the prefix) and their parents that do not
# exist yet are noted, and opened once the rules have run; those that were there before are the
# system's, left as they are. Under DESTDIR, a package's staged tree (as cpack stages the
# packages), every directory is the package's, those cpack made itself too. Files get their modes
# from the rules: 0644, and 0755 for the programs.
function(d88cut_install_dirs stage component)
    set(options COMPONENT ${component})
    if(NOT component STREQUAL "Unspecified")
        list(APPEND options EXCLUDE_FROM_ALL)
    endif()
    if(stage STREQUAL "END")
        install(CODE [[file(CHMOD ${d88cut_new_dirs} PERMISSIONS OWNER_READ OWNER_WRITE
            OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)]] ${options})
        return()
    endif()
    install(CODE "set(d88cut_dirs ${ARGN})" ${options})
    install(CODE [[
        set(d88cut_new_dirs "")
        set(staged "$ENV{DESTDIR}")
        if(staged)
            get_filename_component(staged "${staged}" ABSOLUTE)
        endif()
        foreach(dir IN LISTS d88cut_dirs)
            get_filename_component(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${dir}" ABSOLUTE)
            string(FIND "${dir}/" "${staged}/" inside)
            while(NOT IS_DIRECTORY "${dir}" OR (staged AND inside EQUAL 0 AND
                                                NOT dir STREQUAL staged))
                list(APPEND d88cut_new_dirs "${dir}")
                get_filename_component(dir "${dir}" DIRECTORY)
                string(FIND "${dir}/" "${staged}/" inside)
            endwhile()
        endforeach()]] ${options})
endfunction()

set(D88CUT_MAINTAINER "The d88cut project <d88cut@example.org>" CACHE STRING
    "Maintainer named in the packages, as \"Name <address>\"")

# The files an install must hold, relative to its prefix; the install test checks them.
if(WIN32)
    set(D88CUT_INSTALLED_FILES d88cut.exe d88info.exe README.txt LICENSE.txt
        THIRD-PARTY.txt d88info.schema.json)
    d88cut_install_dirs(BEGIN Unspecified .)
    install(TARGETS d88cut d88info RUNTIME DESTINATION .)
    configure_file(packaging/README-windows.txt README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    # The licences of the libraries the programs carry linked in (libarchive, zlib, liblzma).
    set(d88cut_third_party "d88cut.exe and d88info.exe carry these libraries linked in, each under its own licence:\n")
    foreach(notice ${D88CUT_ARCHIVE_NOTICES})
        get_filename_component(name ${notice} NAME_WE)
        file(READ ${notice} text)
        string(APPEND d88cut_third_party "\n==== ${name}\n\n${text}")
    endforeach()
    # With CR LF line ends, as the folder's other text files.
    string(REPLACE "\r\n" "\n" d88cut_third_party "${d88cut_third_party}")
    string(REPLACE "\n" "\r\n" d88cut_third_party "${d88cut_third_party}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt "${d88cut_third_party}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
            ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY.txt info/d88info.schema.json DESTINATION .)
    d88cut_install_dirs(END Unspecified)
else()
    set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
    set(doc ${CMAKE_INSTALL_DOCDIR})
    set(data ${CMAKE_INSTALL_DATADIR}/${PROJECT_NAME})
    set(D88CUT_INSTALLED_FILES
        ${CMAKE_INSTALL_BINDIR}/d88cut ${CMAKE_INSTALL_BINDIR}/d88info
        ${man1}/d88cut.1.gz ${man1}/d88info.1.gz
        ${doc}/README.md ${doc}/changelog.gz ${doc}/copyright ${doc}/docs/d88info.md
        ${data}/d88info.schema.json)
    d88cut_install_dirs(BEGIN Unspecified ${CMAKE_INSTALL_BINDIR} ${man1} ${doc}/docs ${data})
    install(TARGETS d88cut d88info RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # A stripped install (cmake --install --strip, and so the packages, CPACK_STRIP_FILES) drops
    # .comment and .note too, as Debian's own packaging does: a static program carries the
    # version strings of every library it links there, which lintian finds unneeded.
    if(CMAKE_OBJCOPY AND NOT APPLE)
        install(CODE "
            if(CMAKE_INSTALL_DO_STRIP)
                foreach(program d88cut d88info)
                    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                        --remove-section=.note
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
                endforeach()
            endif()")
    endif()

    set(built ${CMAKE_CURRENT_BINARY_DIR})
    add_custom_command(OUTPUT ${built}/doc/changelog ${built}/doc/copyright
        COMMAND sh ${PROJECT_SOURCE_DIR}/packaging/debian-docs.sh
                ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
                ${D88CUT_MAINTAINER} ${built}/doc ${D88CUT_ARCHIVE_NOTICES}
        DEPENDS packaging/debian-docs.sh CHANGELOG.md LICENSE ${D88CUT_ARCHIVE_NOTICES}
        COMMENT "Writing the Debian changelog and copyright"
        VERBATIM)

    # The pages carry the version in their title line.
    configure_file(man/d88cut.1.in man/d88cut.1 @ONLY)
    configure_file(man/d88info.1.in man/d88info.1 @ONLY)

    # Compressed at the highest level and without a time stamp, so that the same sources always
    # give the same package.
    find_program(D88CUT_GZIP gzip REQUIRED)
    set(compressed "")
    foreach(file man/d88cut.1 man/d88info.1 doc/changelog)
        get_filename_component(name ${file} NAME)
        set(output ${built}/gz/${name}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E copy ${built}/${file} ${built}/gz/${name}
            COMMAND ${D88CUT_GZIP} -9nf ${built}/gz/${name}
            DEPENDS ${built}/${file}
            COMMENT "Compressing ${name}"
            VERBATIM)
        list(APPEND compressed ${output})
    endforeach()
    add_custom_target(d88cut_compressed_docs ALL DEPENDS ${compressed} ${built}/doc/copyright)
    install(FILES ${built}/gz/d88cut.1.gz ${built}/gz/d88info.1.gz DESTINATION ${man1})
    install(FILES README.md ${built}/gz/changelog.gz ${built}/doc/copyright DESTINATION ${doc})
    # Where the README's link to it leads, as in the source tree.
    install(FILES docs/d88info.md DESTINATION ${doc}/docs)
    install(FILES info/d88info.schema.json DESTINATION ${data})
    d88cut_install_dirs(END Unspecified)
    # For the Debian package only (cmake/Packaging.cmake): a plain install has no use for it.
    set(overrides ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
    d88cut_install_dirs(BEGIN lintian ${overrides})
    install(FILES packaging/lintian-overrides DESTINATION ${overrides} RENAME ${PROJECT_NAME}
            COMPONENT lintian EXCLUDE_FROM_ALL)
    d88cut_install_dirs(END lintian)
endif()

if(D88CUT_TESTS)
    # A list would be split into several arguments on its way into the test's command line.
    string(REPLACE ";" "," files "${D88CUT_INSTALLED_FILES}")
    string(REPLACE ";" "," emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    add_test(NAME install
        COMMAND ${CMAKE_COMMAND}
            -DBUILD_DIR=${CMAKE_BINARY_DIR}
            -DPREFIX=${CMAKE_BINARY_DIR}/install-test
            -DFILES=${files}
            -DVERSION=${D88CUT_VERSION}
            -DRELEASE_VERSION=${PROJECT_VERSION}
            -DEMULATOR=${emulator}
            -DSAMPLE_SET=$<TARGET_FILE:d88-sample-set>
            -DBUILT_D88CUT=$<TARGET_FILE:d88cut>
            -DGZIP=${D88CUT_GZIP}
            -DMAN_DIR=${CMAKE_CURRENT_BINARY_DIR}/man
            -DSCHEMA=${CMAKE_CURRENT_SOURCE_DIR}/info/d88info.schema.json
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/InstallTest.cmake)
endif()
