# SPDX-License-Identifier: MIT
# Cross-compiles graphopt for 64-bit Windows with Debian's mingw-w64 GCC
# (package g++-mingw-w64-x86-64) and runs the built programs under Wine:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix thread model is used so that std::thread and std::mutex are there
# for tests; the library itself links its runtime statically (src/).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRAPHOPT_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRAPHOPT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRAPHOPT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${GRAPHOPT_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${GRAPHOPT_MINGW_TRIPLET}-objdump)

# programs carry their C++ runtime, so Wine needs no mingw DLLs on its path
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# headers and libraries of the target only; programs of the build machine
set(CMAKE_FIND_ROOT_PATH /usr/${GRAPHOPT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# test programs run under Wine (Debian package wine64); set WINEPREFIX and
# WINEDEBUG=-all in the environment of ctest
find_program(GRAPHOPT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(GRAPHOPT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GRAPHOPT_WINE})
endif()
