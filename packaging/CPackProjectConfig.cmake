# Read by cpack for each generator it runs. Only the Debian package carries lintian's overrides:
# they are installed as a component of their own, left out of every other install.
if(CPACK_GENERATOR STREQUAL "DEB")
    list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 buildDir)
    list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${buildDir}" "${CPACK_PACKAGE_NAME}" lintian /)
endif()
