# Unity builds in the instrumented configurations (sanitizer and fuzzing): each
# target's sources are compiled in batches of 8, one compiler run per batch,
# so the Qt headers that every source reads are parsed once per batch instead
# of once per source: the dev server's library, 32 sources, took 63 % less
# compiler time so. The release build compiles each source alone, and so do
# the instrumented ones with -DZEL_UNITY_BUILD=OFF (for a build error that
# names its own source, or while editing one source of a large batch).
# The compiler cache still serves a batch compiled in another checkout: the
# batch names its sources by absolute path, so the direct lookup misses, but
# the preprocessed one hits.
#
# A source whose file-local names (anonymous namespaces, static functions)
# clash with a neighbour's in the same batch is compiled alone: it is listed
# below, by its path from the top of the repository. A clash shows as a
# "redefinition" or "ambiguous" error in a Unity/unity_<n>_cxx.cxx object.
include(${CMAKE_CURRENT_LIST_DIR}/ZelSharedPackages.cmake)

option(ZEL_UNITY_BUILD "Unity builds in the sanitizer and fuzzing configurations (off: each source alone, for debugging)" ON)
if((ZEL_SANITIZE OR ZEL_FUZZ_ONLY) AND ZEL_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

set(ZEL_UNITY_ALONE
    # The corpus replayer declares the fuzz target's optional entry weak; in
    # one batch with a target that defines it, g++ 12 fails on it.
    fuzz/replay_main.cpp
    tools/devserver/seed_attachments.cpp
    tools/devserver/seed_events.cpp
    tools/gallery/gallery_menus.cpp
    tools/gallery/gallery_sheets.cpp
    zelvaro_sdk/src/screens/meeting/preview/return_to_call_panel.cpp
    zelvaro_sdk/src/screens/notifications/notification_settings_screen.cpp
    zelvaro_sdk/src/widgets/actor_row/actor_quick_actions.cpp
    zelvaro_sdk/src/widgets/images/zel_call_avatar.cpp
    zelvaro_sdk/src/widgets/smart_form/smart_form_panel.cpp
)

# zel_unity_exclusions(): marks the listed sources of every target to be
# compiled alone. Called once every target exists.
function(zel_unity_exclusions)
    if(NOT CMAKE_UNITY_BUILD)
        return()
    endif()
    zel_collect_targets(${PROJECT_SOURCE_DIR} _all)
    foreach(_t ${_all})
        get_target_property(_kind ${_t} TYPE)
        if(_kind STREQUAL "INTERFACE_LIBRARY" OR _kind STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(_dir ${_t} SOURCE_DIR)
        get_target_property(_sources ${_t} SOURCES)
        foreach(_src ${_sources})
            if(_src MATCHES "\\$<")
                continue()
            endif()
            if(IS_ABSOLUTE "${_src}")
                set(_path "${_src}")
            else()
                set(_path "${_dir}/${_src}")
            endif()
            cmake_path(NORMAL_PATH _path)
            file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_path})
            if(_rel IN_LIST ZEL_UNITY_ALONE)
                set_source_files_properties(${_path} TARGET_DIRECTORY ${_t}
                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
    endforeach()
endfunction()
