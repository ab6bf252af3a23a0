# Cross-build for 64-bit Windows, run under the 64-bit Wine loader.
set(VU_MINGW_PROCESSOR x86_64)
set(VU_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
