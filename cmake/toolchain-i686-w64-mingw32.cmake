# Cross build for 32-bit Windows with mingw-w64. Built, not run: these hosts cannot run 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PELIMAR_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
