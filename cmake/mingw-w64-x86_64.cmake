# Cross build for 64-bit Windows with Debian's mingw-w64 compilers. The POSIX thread model
# is the one whose libstdc++ has std::thread and std::mutex.
#
# Libraries come from the mingw-w64 tree (/usr/x86_64-w64-mingw32: the Windows API, zlib) and
# from the folder tools/windows-deps fills (libzip, libdeflate, expat, pugixml, GoogleTest,
# CLI11), given as BRINDLEMARK_WINDOWS_DEPS on the command line or in the environment.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRINDLEMARK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRINDLEMARK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRINDLEMARK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${BRINDLEMARK_MINGW}-windres)

if(NOT BRINDLEMARK_WINDOWS_DEPS AND DEFINED ENV{BRINDLEMARK_WINDOWS_DEPS})
    set(BRINDLEMARK_WINDOWS_DEPS $ENV{BRINDLEMARK_WINDOWS_DEPS})
endif()
if(NOT BRINDLEMARK_WINDOWS_DEPS)
    message(FATAL_ERROR "Set BRINDLEMARK_WINDOWS_DEPS to the folder tools/windows-deps built")
endif()
# try_compile projects read this file again and need the folder too.
set(ENV{BRINDLEMARK_WINDOWS_DEPS} ${BRINDLEMARK_WINDOWS_DEPS})

# Headers, libraries and package files only from the Windows trees; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${BRINDLEMARK_MINGW} ${BRINDLEMARK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not hand out the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${BRINDLEMARK_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# GCC 12 takes some std::string concatenations at -O3 for overlapping copies (GCC bug
# 105329); the warning says nothing about this program.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-restrict")

# Programs built here run under Wine (tools/wine-run), in a Wine prefix of the build's own.
# Tests are listed when ctest runs, after make has started Wine, rather than while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run
    ${BRINDLEMARK_WINDOWS_DEPS} ${CMAKE_BINARY_DIR}/wine-prefix)
