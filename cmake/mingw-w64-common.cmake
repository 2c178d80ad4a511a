# What both mingw-w64 cross builds share; the toolchain files set PELIMAR_MINGW_TRIPLE first.
# The posix thread model, so std::thread and friends work.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${PELIMAR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELIMAR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELIMAR_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELIMAR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Keeps find_package(GTest) from picking up the Linux GoogleTest.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in: the programs need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
