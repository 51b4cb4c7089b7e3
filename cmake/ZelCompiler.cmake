# The compiler of the sanitizer configuration, chosen before the project's
# languages are enabled (included ahead of project()).
#
# The sanitizer configuration (-DZEL_SANITIZE=ON: the test build of
# scripts/test and CI) is compiled by clang++-14 (clang-14 for C) when it is
# installed: with the same checks and flags it compiles the same code in
# about 60 % of g++ 12's time, and its linker (lld, see ZelHelpers.cmake) links
# a test program in a quarter to a third of GNU ld's time. Where clang++-14 is
# missing the default compiler builds it, as before. Its test programs are
# larger (lld 14 cannot pack their relocations, see ZelHelpers.cmake) and its
# objects smaller: the build folder stays about the same size.
#
# ZEL_SANITIZE_COMPILER names the C++ compiler of that configuration:
# -DZEL_SANITIZE_COMPILER=g++ (or ZEL_SANITIZE_COMPILER=g++ in the environment
# of the scripts) builds it with g++ instead; an empty value keeps whatever
# compiler CMake finds by itself (CXX, or the system's default). It overrides
# CMAKE_CXX_COMPILER in this configuration.
#
# A build folder configured with another compiler before (an older build/test
# made by g++) is switched over: CMake sees the compiler change, drops that
# folder's cache and configures it afresh once, but without the options given
# on the command line (ZEL_SANITIZE among them). The scripts' zel_build then
# configures again with them; by hand, run the same command a second time (or
# configure with `cmake --fresh`).
#
# The release configuration (scripts/run, scripts/bench, the start-up figures)
# and an explicit -DCMAKE_CXX_COMPILER without ZEL_SANITIZE are left alone.

include_guard(GLOBAL)

option(ZEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(ZEL_SANITIZE_COMPILER "clang++-14" CACHE STRING
    "C++ compiler of the sanitizer configuration (clang++-14 when installed; g++ or empty for the default)")

if(ZEL_SANITIZE AND ZEL_SANITIZE_COMPILER)
    find_program(_zel_cxx NAMES ${ZEL_SANITIZE_COMPILER} NO_CACHE)
    if(_zel_cxx)
        # Its C companion: clang++-14 -> clang-14, g++ -> gcc, g++-12 -> gcc-12.
        get_filename_component(_zel_cxx_name "${ZEL_SANITIZE_COMPILER}" NAME)
        string(REPLACE "clang++" "clang" _zel_cc_name "${_zel_cxx_name}")
        string(REPLACE "g++" "gcc" _zel_cc_name "${_zel_cc_name}")
        find_program(_zel_cc NAMES ${_zel_cc_name} NO_CACHE)
        # Forced into the cache: a folder whose cache names another compiler
        # is configured afresh (see above) instead of keeping the old one.
        if(EXISTS "${CMAKE_BINARY_DIR}/CMakeFiles/${CMAKE_VERSION}/CMakeCXXCompiler.cmake")
            if(NOT CMAKE_CXX_COMPILER STREQUAL _zel_cxx)
                message(WARNING "This folder was configured with ${CMAKE_CXX_COMPILER}; the "
                    "sanitizer configuration uses ${_zel_cxx}. CMake makes the cache afresh "
                    "without this run's options: run the same command again.")
            endif()
        endif()
        set(CMAKE_CXX_COMPILER "${_zel_cxx}" CACHE FILEPATH "C++ compiler" FORCE)
        if(_zel_cc)
            set(CMAKE_C_COMPILER "${_zel_cc}" CACHE FILEPATH "C compiler" FORCE)
        endif()
    else()
        message(STATUS "Sanitizer build: ${ZEL_SANITIZE_COMPILER} not found, using the default compiler")
    endif()
    unset(_zel_cxx)
    unset(_zel_cc)
endif()
