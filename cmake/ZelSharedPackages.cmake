# The sanitizer configuration's one shared copy of the client's packages.
#
# The packages are static libraries: the release program and the application
# library link them in. Linked that way, every test program carries its own
# instrumented copy of every package it uses, and some two hundred such copies
# outgrow a build machine's disk. So in this configuration one shared library,
# zel_packages, holds every package whole, and each program or library that
# links a package links zel_packages first: the linker then finds every package
# symbol already defined and takes nothing from the archives (which still give
# their include folders and definitions). The packages link each other in no
# cycle (tools/floors/check), so each could be a shared library of its own;
# one library of them all keeps each test program to one library to load and
# relocate.

include_guard(GLOBAL)

# zel_collect_targets(<dir> <out-var>): every target defined under <dir>.
function(zel_collect_targets dir out)
    get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(_sub ${_subdirs})
        zel_collect_targets(${_sub} _more)
        list(APPEND _targets ${_more})
    endforeach()
    set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# zel_link_closure(<out-var> <targets...>): the targets and every project
# target they link, directly or through others.
function(zel_link_closure out)
    set(_seen)
    set(_queue ${ARGN})
    while(_queue)
        list(POP_FRONT _queue _t)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
        if(NOT TARGET "${_t}" OR "${_t}" IN_LIST _seen)
            continue()
        endif()
        get_target_property(_imported ${_t} IMPORTED)
        if(_imported)
            continue()
        endif()
        list(APPEND _seen ${_t})
        get_target_property(_kind ${_t} TYPE)
        if(NOT _kind STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_links ${_t} LINK_LIBRARIES)
            if(_links)
                list(APPEND _queue ${_links})
            endif()
        endif()
        get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
        if(_iface)
            list(APPEND _queue ${_iface})
        endif()
    endwhile()
    set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(zel_share_packages)
    zel_collect_targets(${PROJECT_SOURCE_DIR} _all)
    # The packages: static libraries of the client itself. The runner's own
    # libraries link the plug-ins and stay with the program; test fixtures
    # stay with the tests.
    set(_packages)
    foreach(_t ${_all})
        get_target_property(_kind ${_t} TYPE)
        get_target_property(_dir ${_t} SOURCE_DIR)
        file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_dir})
        if(_kind STREQUAL "STATIC_LIBRARY" AND NOT _rel MATCHES "^(tests|fuzz|bench|runner|tools|plugins)(/|$)")
            list(APPEND _packages ${_t})
        endif()
    endforeach()

    add_library(zel_packages SHARED ${PROJECT_SOURCE_DIR}/cmake/zel_packages.cpp)
    set(_whole)
    foreach(_p ${_packages})
        list(APPEND _whole $<TARGET_FILE:${_p}>)
    endforeach()
    target_link_options(zel_packages PRIVATE
        "LINKER:--whole-archive" ${_whole} "LINKER:--no-whole-archive")
    # What the packages themselves link (Qt, the engine, outside libraries).
    target_link_libraries(zel_packages PRIVATE ${_packages})
    add_dependencies(zel_packages ${_packages})

    # A target zel_packages itself needs cannot link it back.
    zel_link_closure(_below zel_packages)
    foreach(_t ${_all})
        if(_t IN_LIST _below)
            continue()
        endif()
        get_target_property(_kind ${_t} TYPE)
        if(NOT _kind MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
            continue()
        endif()
        get_target_property(_links ${_t} LINK_LIBRARIES)
        if(NOT _links)
            continue()
        endif()
        zel_link_closure(_uses ${_links})
        set(_needs OFF)
        foreach(_p ${_packages})
            if(_p IN_LIST _uses)
                set(_needs ON)
                break()
            endif()
        endforeach()
        if(_needs)
            set_property(TARGET ${_t} PROPERTY LINK_LIBRARIES zel_packages ${_links})
        endif()
    endforeach()
endfunction()
