# `cmake --install` into a fresh prefix, then the installed commands as a user runs them: the
# prefix holds exactly FILES, the installed docs' links lead to installed files, its d88info prints the project's version, its d88cut cuts the
# sample set byte for byte like the build tree's, its man pages are the configured ones, and its
# JSON Schema is the one d88info's tests hold every document to.
# Run by ctest; the build tree's configuration passes the values (lists joined with ",").
string(REPLACE "," ";" files "${FILES}")
string(REPLACE "," ";" emulator "${EMULATOR}")

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err ${RUN_OPTIONS})
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}): ${ARGN}\n${out}${err}")
    endif()
    set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
# Under the narrowest umask where there is one: what it installs must still be open to every
# user, directories and programs 0755, every other file 0644.
set(underUmask "")
if(CMAKE_HOST_UNIX)
    set(underUmask sh -c "umask 077 && exec \"$@\"" sh)
endif()
run("install" ${underUmask} "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
if(CMAKE_HOST_UNIX)
    run("listing the modes" find "${PREFIX}" ( -type d ! -perm 755 )
        -o ( -type f ( -name d88cut -o -name d88info -o -name *.exe ) ! -perm 755 )
        -o ( -type f ! -name d88cut ! -name d88info ! -name *.exe ! -perm 644 ))
    if(NOT out STREQUAL "")
        message(FATAL_ERROR "installed under umask 077 with other modes than 0755 and 0644:\n${out}")
    endif()
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT found)
list(SORT files)
if(NOT found STREQUAL files)
    message(FATAL_ERROR "installed: ${found}\nexpected:  ${files}")
endif()

# The installed Markdown files' links lead to installed files, but for those that are not
# installed under their name, whose text says so (installed as changelog.gz, as copyright, or in
# the source tree).
set(elsewhere CHANGELOG.md LICENSE docs/DEVELOPING.md)
foreach(file IN LISTS files)
    if(NOT file MATCHES "\\.md$")
        continue()
    endif()
    get_filename_component(dir "${PREFIX}/${file}" DIRECTORY)
    file(READ "${PREFIX}/${file}" text)
    # A link's "](" is marked first: a bracket in a list's element would keep the list whole.
    string(REPLACE "](" "\nlink:" text "${text}")
    string(REGEX MATCHALL "\nlink:[^)#:\n]+" links "${text}")
    foreach(link IN LISTS links)
        string(REPLACE "\nlink:" "" target "${link}")
        list(FIND elsewhere "${target}" known)
        if(NOT EXISTS "${dir}/${target}" AND known LESS 0)
            message(FATAL_ERROR "the installed ${file} links to ${target}, which is not installed")
        endif()
    endforeach()
endforeach()

set(info "")
set(tool "")
set(pages "")
foreach(file IN LISTS files)
    if(file MATCHES "(^|/)d88info(\\.exe)?$")
        set(info "${PREFIX}/${file}")
    elseif(file MATCHES "(^|/)d88cut(\\.exe)?$")
        set(tool "${PREFIX}/${file}")
    elseif(file MATCHES "\\.1\\.gz$")
        list(APPEND pages "${file}")
    elseif(file MATCHES "(^|/)d88info\\.schema\\.json$")
        set(schema "${PREFIX}/${file}")
    endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCHEMA}" "${schema}"
                RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "the installed ${schema} is not ${SCHEMA}")
endif()

# The project's version, or a build's from a commit that is not a release: 1.0.0+g941b082.
string(REGEX REPLACE "\\+g[0-9a-f]+$" "" plain "${VERSION}")
if(NOT plain STREQUAL RELEASE_VERSION)
    message(FATAL_ERROR "the version ${VERSION} is neither ${RELEASE_VERSION} nor that and a commit")
endif()
run("d88info --version" ${emulator} "${info}" --version)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT out STREQUAL "d88info (d88cut) ${VERSION}\n")
    message(FATAL_ERROR "installed d88info --version printed \"${out}\"")
endif()

set(work "${PREFIX}-run")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/built" "${work}/installed")
# Relative paths only: a Windows build run under wine takes them as they are.
set(RUN_OPTIONS WORKING_DIRECTORY "${work}")
run("writing the sample set" ${emulator} "${SAMPLE_SET}" set.d88)
set(RUN_OPTIONS WORKING_DIRECTORY "${work}/built")
run("the build tree's d88cut" ${emulator} "${BUILT_D88CUT}" ../set.d88)
set(RUN_OPTIONS WORKING_DIRECTORY "${work}/installed")
run("the installed d88cut" ${emulator} "${tool}" ../set.d88)
set(RUN_OPTIONS "")
foreach(name DRIVER MUS00 MUS01 MUS02)
    if(NOT EXISTS "${work}/installed/${name}")
        message(FATAL_ERROR "the installed d88cut did not write ${name}")
    endif()
    run("comparing ${name}" "${CMAKE_COMMAND}" -E compare_files
        "${work}/built/${name}" "${work}/installed/${name}")
endforeach()

string(REGEX REPLACE "[.+]" "\\\\\\0" versionPattern "${VERSION}")
foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME_WLE)
    run("decompressing ${page}" "${GZIP}" -dc "${PREFIX}/${page}")
    file(READ "${MAN_DIR}/${name}" configured)
    if(NOT out STREQUAL configured)
        message(FATAL_ERROR "${page} is not the configured ${MAN_DIR}/${name}")
    endif()
    if(NOT out MATCHES "^\\.TH [^\n]* \"d88cut ${versionPattern}\"")
        message(FATAL_ERROR "${page}: no version ${VERSION} in its title line")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}" "${work}")
