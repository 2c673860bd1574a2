# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads:
# g++-mingw-w64-x86-64-posix). Used for the static Qt and libjpeg-turbo of the
# Windows toolchain (scripts/windows-toolchain.sh) and for TesselCD.exe.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TESSEL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TESSEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESSEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TESSEL_MINGW_PREFIX}-windres)
set(CMAKE_AR ${TESSEL_MINGW_PREFIX}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSEL_MINGW_PREFIX}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${TESSEL_MINGW_PREFIX}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TESSEL_MINGW_PREFIX})
# The toolchain's own prefixes (Qt, libjpeg-turbo) are searched too.
if(DEFINED ENV{TESSEL_WINDOWS_SYSROOTS})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TESSEL_WINDOWS_SYSROOTS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
