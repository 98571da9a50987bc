# Toolchain for the 32-bit (i386) build on a 64-bit Debian machine: Debian's
# cross compiler and the :i386 multiarch packages of every library, found in
# the i386-linux-gnu library folders of the machine itself (no sysroot). The
# kernel runs the built i386 programs directly, so the tests run as they are.
#
#   cmake -S . -B build-i386 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux-gnu.cmake
#
# `make test-i386` installs the packages (scripts/setup i386) and does this.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Libraries and packages only of the target architecture; programs (moc,
# pkg-config) from the build machine.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the i386 .pc files only; i386-pkgconfig/ beside this file
# stands in for development packages that Debian cannot install for two
# architectures at once (libpq-dev).
set(ENV{PKG_CONFIG_LIBDIR}
    /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig:${CMAKE_CURRENT_LIST_DIR}/i386-pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Doubles are IEEE doubles, as on every other target: SSE2 arithmetic instead
# of the x87 unit, whose 80-bit intermediates would change rounding (display
# masks, compensated sums, date comparisons) from one build to the other.
# These seed CMAKE_C_FLAGS/CMAKE_CXX_FLAGS; the root CMakeLists.txt refuses
# to configure when the flags given instead leave SSE2 arithmetic out.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
