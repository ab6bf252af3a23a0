# Cross-build for Windows with MinGW-w64, shared by the two toolchain files, which set
# VU_MINGW_PROCESSOR (i686 or x86_64) and VU_WINE_LOADER. The posix thread model compilers, so
# that std::thread exists.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VU_MINGW_PROCESSOR})

set(triple ${VU_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLLs beside the product or the test programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The Wine loader of the build's own kind, named directly: the `wine` wrapper picks the 32-bit
# loader whenever the 32-bit Wine is installed, even for a 64-bit program.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VU_WINE_LOADER})
