# Windows programs of the cross build run under Wine, in a private prefix
# inside the build folder: the stand-in firmware generator at build time,
# and every test through CTest and gtest_discover_tests.
set(VESSA_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH
    "Wine prefix the Windows programs of the build run in")
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/wine-run.sh ${VESSA_WINE_PREFIX})
