# Tests of the Windows cross build: GoogleTest built from Debian's source
# package (there is no MinGW build of it to find). The test programs run
# under Wine (cmake/WineEmulator.cmake).
set(VESSA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources for the cross build (Debian package googletest)")
if(NOT EXISTS ${VESSA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${VESSA_GOOGLETEST_SOURCE}; "
                      "tools/install-deps.sh installs them (package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
# It names its own targets GTest::gtest, GTest::gmock and so on, as found ones are.
add_subdirectory(${VESSA_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
