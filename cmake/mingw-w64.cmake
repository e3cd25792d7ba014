# Cross-builds for 64-bit Windows with MinGW-w64, the POSIX threads variant (std::thread needs
# it): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQUILLMARK_BUILD_GUI=OFF ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(quillmark_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${quillmark_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quillmark_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${quillmark_mingw}-windres)

# GCC lets a caller keep values in registers that the function it calls, as GCC compiled it,
# leaves alone (-fipa-ra), even when that function is a template instance which the PE linker
# may swap for another object's copy compiled differently. Qt's random generator, linked with
# our own std::mt19937, crashed so; Qt is built with this file too.
set(CMAKE_C_FLAGS_INIT "-fno-ipa-ra")
set(CMAKE_CXX_FLAGS_INIT "-fno-ipa-ra")

set(CMAKE_FIND_ROOT_PATH /usr/${quillmark_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry their runtimes and zlib, so that they start from any folder (and under
# Wine) without DLLs beside them.
set(ZLIB_LIBRARY /usr/${quillmark_mingw}/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/${quillmark_mingw}/include CACHE PATH "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
