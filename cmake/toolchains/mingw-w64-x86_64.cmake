# Cross-builds Palumeno for Windows x86-64 with Debian's mingw-w64 (the posix thread model, for std::thread).
# The libraries that Debian has no mingw build of come from the prefix that scripts/build-windows-deps.sh makes,
# given as PALUMENO_WINDOWS_DEPS; Windows programs run on this machine under Wine (tests/windows/wine_run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_DLLTOOL x86_64-w64-mingw32-dlltool)

# try_compile projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PALUMENO_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(PALUMENO_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${PALUMENO_WINDOWS_DEPS}")
endif()
# Programs (brotli, python3, the shell) are the build machine's; headers and libraries only the target's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs and the test discovery run under Wine, in a prefix of the build's own.
get_filename_component(_palumeno_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_palumeno_source_dir}/tests/windows/wine_run.sh")
