# Project-wide compile settings and small helpers shared by every package.

set(ZEL_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

if(ZEL_SANITIZE OR ZEL_FUZZ_ONLY)
    set(ZEL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # Clang's check of indirect call types cannot compile coroutine sources
    # (clang 14: "Cannot represent a difference across sections").
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND ZEL_SANITIZER_FLAGS -fno-sanitize=function)
    endif()
    add_compile_options(${ZEL_SANITIZER_FLAGS})
    add_link_options(${ZEL_SANITIZER_FLAGS})
    # The code compiled here names its sources relative to the checkout
    # (__FILE__ in assertions and in a test's failure lines): a unity batch
    # includes its sources by absolute path, so with the checkout's folder in
    # their text every batch of another checkout of the same commit missed
    # the compiler cache, which sees the same option whatever the folder.
    add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
    # QtTest hands each test program its build and source folders as macros
    # (for QFINDTESTDATA): the same miss, for every test. Tests find their
    # data through their environment instead.
    get_target_property(_zel_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER _zel_test_defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_zel_test_defs}")
    # The instrumented packages are large (the tests share one copy of them,
    # see ZelSharedPackages.cmake, but the fuzz targets each link their own):
    # full debug data would outgrow a build machine's disk. Line tables are all a sanitizer report needs, and packed relative
    # relocations store the check data's addresses in a few bytes each.
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_DEBUG "${CMAKE_CXX_FLAGS_DEBUG}")
    # lld, where it is installed and links here: the test programs are large
    # and many, and lld links one in about a quarter of GNU ld's time. Every
    # linker check below runs with the linker chosen here.
    include(CheckLinkerFlag)
    set(ZEL_LINKER_FLAGS)
    check_linker_flag(CXX "-fuse-ld=lld" ZEL_HAS_LLD)
    if(ZEL_HAS_LLD)
        set(ZEL_LINKER_FLAGS -fuse-ld=lld)
        add_link_options(-fuse-ld=lld)
    endif()
    # Packed relative relocations (GNU ld). lld 14 cannot give them: it knows
    # neither -z pack-relative-relocs nor the version need on glibc's
    # GLIBC_ABI_DT_RELR that the loader demands of a program whose relocations
    # are packed (its --pack-dyn-relocs=relr output does not start).
    if(NOT ZEL_HAS_LLD)
        check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" ZEL_HAS_PACKED_RELOCS)
        if(ZEL_HAS_PACKED_RELOCS)
            add_link_options(-Wl,-z,pack-relative-relocs)
        endif()
    endif()
    # The line tables are stored compressed; the symbolizer reads them as they are.
    check_linker_flag(CXX "${ZEL_LINKER_FLAGS};-Wl,--compress-debug-sections=zlib"
        ZEL_HAS_COMPRESSED_DEBUG)
    if(ZEL_HAS_COMPRESSED_DEBUG)
        add_link_options(-Wl,--compress-debug-sections=zlib)
    endif()
    # Global redzones: GCC pads every instrumented global (string literals and
    # the undefined-behaviour checks' own records among them) with a redzone,
    # which made up two thirds of a test program (266 MB of a 400 MB one).
    # Heap, stack and use-after-free checks stay; overflows of globals are
    # left to the other checks and to review. Clang pads its instrumented
    # globals the same way and turns that off through its code generator's
    # option of the same name, so both compilers run the same checks.
    if(ZEL_SANITIZE)
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            add_compile_options(--param=asan-globals=0)
        elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            add_compile_options("SHELL:-mllvm -asan-globals=0")
        endif()
    endif()
    # A static library only names its objects instead of holding a second
    # copy of each (a thin archive): the objects stay in the build folder
    # beside it anyway. (Compressing the objects' line tables too saves about
    # 6 %: the instrumented code, not the debug data, is most of an object.)
    set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endif()

# The fuzzing configuration: every library gets libFuzzer's coverage
# instrumentation; the fuzz targets add libFuzzer itself (fuzz/).
if(ZEL_FUZZ_ONLY)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ZEL_FUZZ_ONLY needs Clang: libFuzzer is part of it")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# One section per function in the release builds: the client's library puts
# the functions a start runs ahead of the rest (Zelvaro/CMakeLists.txt).
if(NOT ZEL_SANITIZE AND NOT ZEL_FUZZ_ONLY)
    add_compile_options(-ffunction-sections)
endif()

# Qt headers every package reads; one precompiled header per target keeps the
# flags of each target exact.
set(ZEL_PCH_HEADERS
    <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray> <QtCore/QList>
    <QtCore/QHash> <QtCore/QVariant> <QtCore/QPointer> <QtCore/QTimer>
    <functional> <memory> <string> <vector> <optional> <variant>)
set(ZEL_PCH_WIDGET_HEADERS <QtWidgets/QWidget> <QtGui/QPainter> <QtGui/QImage>)

include(${CMAKE_CURRENT_LIST_DIR}/ZelSharedPch.cmake)

# zel_target_defaults(<target> [NO_PCH]): warnings, Qt defines and the precompiled header.
function(zel_target_defaults target)
    cmake_parse_arguments(D "NO_PCH" "" "" ${ARGN})
    target_compile_options(${target} PRIVATE ${ZEL_WARNINGS})
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
    # A precompiled header of a target's own pays only when several sources
    # share it; for one or two sources (most tests) it costs more time and
    # disk than it saves. The sanitizer configuration has none of its own: a
    # g++ image there carries the instrumentation and outweighs what it saves;
    # with clang it shares a few header images across all targets instead
    # (ZelSharedPch.cmake), each given to its targets once they all exist.
    get_target_property(_sources ${target} SOURCES)
    list(FILTER _sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH _sources _count)
    if(D_NO_PCH)
        return()
    endif()
    if(ZEL_SHARED_PCH)
        set_property(TARGET ${target} PROPERTY ZEL_SHARED_PCH_USER ON)
    elseif(NOT ZEL_SANITIZE AND _count GREATER 3)
        target_precompile_headers(${target} PRIVATE ${ZEL_PCH_HEADERS})
    endif()
endfunction()

# zel_add_plugin(<target> REGISTRAR <function> SOURCES <files...> [LIBS <libs...>])
# A native plug-in stand-in: one shared library with one C registration export.
function(zel_add_plugin target)
    cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} SHARED ${P_SOURCES})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE ZEL_PLUGIN_BUILDING)
    target_link_libraries(${target} PUBLIC engine PRIVATE ${P_LIBS})
    zel_target_defaults(${target})
endfunction()

function(zel_widget_pch target)
    get_target_property(_pch ${target} PRECOMPILE_HEADERS)
    if(_pch)
        target_precompile_headers(${target} PRIVATE ${ZEL_PCH_WIDGET_HEADERS})
    endif()
endfunction()

# zel_add_test(<name> LABEL <label> SOURCES <files...> LIBS <libs...> [TIMEOUT <s>])
# One QtTest executable registered with ctest, run offscreen.
# Every test runs through this launcher: it reruns a test once when the only
# failure was the leak checker's own tracer crashing at exit (see the script).
set(ZEL_TEST_LAUNCHER bash ${CMAKE_CURRENT_LIST_DIR}/run_test.sh)

# zel_sanitizer_env(<out-var> [MEDIA]): the sanitizers' settings of a test run,
# as entries of a test's ENVIRONMENT property.
# MEDIA is for tests whose every run leaks an allocation that only slow
# unwinding attributes: those that reach Qt Multimedia's device list (the
# device pickers, the media player's audio output). That starts GStreamer's
# device providers, and where there is no Vulkan driver the Vulkan provider
# keeps its error text, allocated inside the C library's vasprintf. The C
# library and the media plug-ins are built without frame pointers, so the
# fast unwinder stops in vasprintf and the report names none of the modules a
# suppression matches (the slow stack does: libgst). Those tests take every
# stack the slow way (from the unwind tables) from the start: 3 to 7 times
# the CPU, but less than a fast run that reports and the slow rerun that then
# follows (cmake/run_test.sh). Every other test, media ones included (webrtcbin,
# the test devices, the media player), unwinds fast: the launcher reruns it
# slowly when a leak report is its only failure, so a library's leak that the
# fast unwinder cut short is still suppressed, and the program's own leak is
# still reported, with its whole stack.
# ZEL_ASAN_OPTIONS holds what every test runs with, also those registered by
# hand. A callback that outlives the function whose locals it captured writes
# into whatever frame lives there later; only the fake stacks see that.
set(ZEL_ASAN_OPTIONS detect_leaks=1:detect_odr_violation=0:detect_stack_use_after_return=1)
function(zel_sanitizer_env out)
    cmake_parse_arguments(S "MEDIA" "" "" ${ARGN})
    set(_asan ${ZEL_ASAN_OPTIONS})
    if(S_MEDIA)
        string(APPEND _asan :fast_unwind_on_malloc=0)
    endif()
    set(${out}
        "ASAN_OPTIONS=${_asan}"
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        PARENT_SCOPE)
endfunction()

# zel_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABEL <label>] [TIMEOUT <s>]
#              [WORKING_DIRECTORY <dir>] [ENV <vars...>] [SESSION_BUS] [MEDIA])
# SESSION_BUS runs the test on a private session bus of its own, so that what
# it publishes there (a fake desktop service) never meets the machine's.
# MEDIA marks a test that starts a media back end (see zel_sanitizer_env).
# The ctest entry's environment is also kept in the target's
# ZEL_TEST_ENVIRONMENT property, for tests registered by hand beside it.
#
# With ZEL_GROUP_TESTS (see zel_group_tests below) the ctest entry is added
# when the folder's CMakeLists.txt is done, so that settings the folder adds
# to the test's target after this call count when tests are grouped.
function(zel_add_test name)
    cmake_parse_arguments(T "SESSION_BUS;MEDIA" "LABEL;TIMEOUT;WORKING_DIRECTORY" "SOURCES;LIBS;ENV" ${ARGN})
    if(NOT T_LABEL)
        set(T_LABEL unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    zel_target_defaults(${name})
    set(_wd ${CMAKE_BINARY_DIR}/tests/bin)
    if(T_WORKING_DIRECTORY)
        set(_wd ${T_WORKING_DIRECTORY})
    endif()
    set(_bus)
    if(T_SESSION_BUS)
        find_program(ZEL_DBUS_RUN_SESSION dbus-run-session REQUIRED)
        set(_bus ${ZEL_DBUS_RUN_SESSION} --)
    endif()
    set(_media)
    if(T_MEDIA)
        set(_media MEDIA)
    endif()
    zel_sanitizer_env(_sanitizers ${_media})
    # The launcher stops a hung test itself, with its threads' stacks, before ctest would.
    math(EXPR _deadline "${T_TIMEOUT} - ${T_TIMEOUT} / 10 - 5")
    set(_env "QT_QPA_PLATFORM=offscreen;ZEL_TEST_DEADLINE=${_deadline};${_sanitizers};${T_ENV}")
    set_target_properties(${name} PROPERTIES
        ZEL_TEST_LABEL ${T_LABEL}
        ZEL_TEST_TIMEOUT ${T_TIMEOUT}
        ZEL_TEST_WORKING_DIRECTORY ${_wd}
        ZEL_TEST_BUS "${_bus}"
        ZEL_TEST_ENVIRONMENT "${_env}")
    if(ZEL_GROUP_TESTS)
        set_property(DIRECTORY APPEND PROPERTY ZEL_FOLDER_TESTS ${name})
        get_property(_deferred DIRECTORY PROPERTY ZEL_FOLDER_TESTS_DEFERRED)
        if(NOT _deferred)
            set_property(DIRECTORY PROPERTY ZEL_FOLDER_TESTS_DEFERRED ON)
            cmake_language(DEFER CALL zel_group_tests)
        endif()
    else()
        zel_register_test(${name} $<TARGET_FILE:${name}>)
    endif()
endfunction()

# zel_register_test(<name> <command...>): the ctest entry of a zel_add_test
# test, running <command...> with the settings kept on the test's target.
function(zel_register_test name)
    get_target_property(_label ${name} ZEL_TEST_LABEL)
    get_target_property(_timeout ${name} ZEL_TEST_TIMEOUT)
    get_target_property(_wd ${name} ZEL_TEST_WORKING_DIRECTORY)
    get_target_property(_bus ${name} ZEL_TEST_BUS)
    get_target_property(_env ${name} ZEL_TEST_ENVIRONMENT)
    add_test(NAME ${name} COMMAND ${ZEL_TEST_LAUNCHER} ${_bus} ${ARGN} WORKING_DIRECTORY ${_wd})
    set_tests_properties(${name} PROPERTIES
        LABELS ${_label}
        TIMEOUT ${_timeout}
        ENVIRONMENT "${_env}")
endfunction()

# Adds every direct sub-folder of the current source folder that has a
# CMakeLists.txt, in name order: test and benchmark folders join as they appear.
function(zel_add_child_directories)
    file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _children)
    foreach(_child ${_children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
            add_subdirectory(${_child})
        endif()
    endforeach()
endfunction()
