# i686 Windows programs: the 32-bit deliverable. Compiled and linked only; they cannot run here.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
