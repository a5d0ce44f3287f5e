# What the tests need beyond the build itself, each with the Debian package that brings it: the
# one list. A need is a check followed by a line
#     d88cut_test_need(FOUND "what it is" debian-package)
# Included by the top CMakeLists.txt when the tests are not turned off; it sets D88CUT_TESTS,
# whether the tests are built. AUTO builds them when every need is met and otherwise says in one
# line what is missing, so a first build never fails for something only the tests use; ON fails
# naming it. tests/run.sh installs the packages the configure wrote to
# BUILD/tests-missing-packages.txt (empty when nothing is missing); BUILD/tests-packages.txt
# names them all.

set(d88cut_missing "")
set(d88cut_missing_packages "")
set(d88cut_packages "")
macro(d88cut_test_need found what package)
    list(APPEND d88cut_packages ${package})
    if(NOT ${found})
        list(APPEND d88cut_missing "${what} (Debian: ${package})")
        list(APPEND d88cut_missing_packages ${package})
    endif()
endmacro()

# GoogleTest: the installed library where there is one, else its sources (Debian's googletest
# package, which libgtest-dev brings along), built with the tests; a cross build uses those.
find_package(GTest QUIET)
set(D88CUT_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
if(GTest_FOUND OR EXISTS "${D88CUT_GTEST_SOURCE}/CMakeLists.txt")
    set(d88cut_gtest TRUE)
else()
    set(d88cut_gtest FALSE)
endif()
d88cut_test_need(d88cut_gtest "GoogleTest" libgtest-dev)

# The tests that start the programs as processes run on a POSIX host only, and so do these.
if(UNIX)
    # d88info's JSON report is parsed back with a real parser.
    find_package(nlohmann_json 3 QUIET)
    d88cut_test_need(nlohmann_json_FOUND "nlohmann-json" nlohmann-json3-dev)

    # The name decoding table is generated into the repository; a test regenerates it.
    find_package(Python3 COMPONENTS Interpreter QUIET)
    d88cut_test_need(Python3_Interpreter_FOUND "Python 3" python3)

    # Every JSON document the tests make is validated against the shipped schema (draft 2020-12).
    set(d88cut_jsonschema FALSE)
    if(Python3_Interpreter_FOUND)
        execute_process(
            COMMAND ${Python3_EXECUTABLE} -c "import jsonschema; jsonschema.Draft202012Validator"
            RESULT_VARIABLE d88cut_status OUTPUT_QUIET ERROR_QUIET)
        if(d88cut_status EQUAL 0)
            set(d88cut_jsonschema TRUE)
        endif()
    endif()
    d88cut_test_need(d88cut_jsonschema "Python's jsonschema" python3-jsonschema)

    # A terminal is tested in a Shift_JIS, an EUC-JP and an ISO-8859-1 locale, which the tests
    # make with localedef from the locales' sources where the system has none.
    find_program(D88CUT_LOCALEDEF localedef)
    set(d88cut_locales FALSE)
    if(D88CUT_LOCALEDEF AND EXISTS /usr/share/i18n/locales/ja_JP
       AND EXISTS /usr/share/i18n/locales/en_US
       AND EXISTS /usr/share/i18n/charmaps/SHIFT_JIS.gz
       AND EXISTS /usr/share/i18n/charmaps/EUC-JP.gz
       AND EXISTS /usr/share/i18n/charmaps/ISO-8859-1.gz)
        set(d88cut_locales TRUE)
    endif()
    d88cut_test_need(d88cut_locales "the locales' sources and localedef" locales)
endif()

string(REPLACE ";" " " d88cut_missing_packages "${d88cut_missing_packages}")
string(REPLACE ";" " " d88cut_packages "${d88cut_packages}")
file(WRITE ${CMAKE_BINARY_DIR}/tests-missing-packages.txt "${d88cut_missing_packages}\n")
file(WRITE ${CMAKE_BINARY_DIR}/tests-packages.txt "${d88cut_packages}\n")
string(REPLACE ";" ", " d88cut_missing "${d88cut_missing}")

set(D88CUT_TESTS ON)
if(NOT d88cut_missing STREQUAL "")
    if(D88CUT_BUILD_TESTS STREQUAL "AUTO")
        message(NOTICE "The tests are not built, as they need ${d88cut_missing}: tests/run.sh "
                       "installs what they need, builds and runs them")
        set(D88CUT_TESTS OFF)
    else()
        message(FATAL_ERROR "The tests need ${d88cut_missing}: install them (tests/run.sh does "
                            "that), or configure with -DD88CUT_BUILD_TESTS=OFF")
    endif()
endif()
