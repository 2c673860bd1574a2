# Building the disc's Linux program for every x86-64 desktop since Debian 11:
# the build machine's GCC against a Debian 11 system root (glibc 2.31), with
# the C++ runtime linked in. Used for the static Qt and libraries of the Linux
# toolchain (scripts/linux-toolchain.sh) and for the disc's TesselCD.
#
# TESSEL_LINUX_ROOT (a CMake variable or the environment; by default the
# folder of this file, where the toolchain keeps its copy) is the toolchain's
# folder: the system root in sysroot/ (with our own static libraries in its
# usr/local), Qt in qt/, the glibc shim in lib/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

if(NOT TESSEL_LINUX_ROOT)
  set(TESSEL_LINUX_ROOT "$ENV{TESSEL_LINUX_ROOT}")
endif()
if(NOT TESSEL_LINUX_ROOT AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/sysroot)
  set(TESSEL_LINUX_ROOT ${CMAKE_CURRENT_LIST_DIR})
endif()
if(NOT TESSEL_LINUX_ROOT)
  message(FATAL_ERROR "TESSEL_LINUX_ROOT must name the Linux toolchain (scripts/linux-toolchain.sh)")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TESSEL_LINUX_ROOT)

set(CMAKE_SYSROOT ${TESSEL_LINUX_ROOT}/sysroot)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_AR gcc-ar CACHE FILEPATH "")
set(CMAKE_RANLIB gcc-ranlib CACHE FILEPATH "")

# GCC finds its start files and libraries in its own installation's folders
# as well, which the system root does not re-root: the root's come first.
set(_tessel_libs ${CMAKE_SYSROOT}/usr/lib/x86_64-linux-gnu)
set(_tessel_link
  "-B${_tessel_libs} -L${CMAKE_SYSROOT}/usr/local/lib -L${_tessel_libs} -L${CMAKE_SYSROOT}/lib/x86_64-linux-gnu \
-Wl,-rpath-link,${_tessel_libs}:${CMAKE_SYSROOT}/lib/x86_64-linux-gnu -pthread")
# The C++ runtime goes into the program; its few calls newer than glibc 2.31
# are answered by the shim (glibc-compat.c). libgcc_s stays the system's.
set(_tessel_exe_link "-static-libstdc++ ${TESSEL_LINUX_ROOT}/lib/glibc-compat.o")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_tessel_link} ${_tessel_exe_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_tessel_link} ${_tessel_exe_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_tessel_link} ${_tessel_exe_link}")
set(CMAKE_C_FLAGS_INIT "-pthread")
set(CMAKE_CXX_FLAGS_INIT "-pthread")

set(CMAKE_FIND_ROOT_PATH ${TESSEL_LINUX_ROOT}/qt)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the root's files only.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/local/lib/pkgconfig:\
${_tessel_libs}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig:${CMAKE_SYSROOT}/usr/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
