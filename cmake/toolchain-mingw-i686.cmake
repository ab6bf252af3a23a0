# Cross-build for 32-bit Windows (the product), run under the 32-bit Wine loader.
set(VU_MINGW_PROCESSOR i686)
set(VU_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
