# Test programs grouped in the sanitizer configuration.
#
# Most tests are one small source each, and in the instrumented build each
# such program paid its own compiler run (most of it parsing the same Qt and
# client headers), its own moc step and its own link. There, the tests of one
# folder whose programs would be compiled the same way (the same definitions
# and options, the same kind of Qt application; a QTEST_MAIN-style main, not a
# hand-written one) are compiled into one program, "tst_group_<folder>_<n>",
# of at most one unity batch: one compiler run, one moc step and one link for
# up to seven tests.
#
# Every test keeps its own ctest entry, name, labels, time-out and environment,
# and still runs alone in a process of its own: the entry runs
# "<group program> <test name>". tests/support/test_group.h (read first by
# each test source of a group, not by the moc step's file) turns each test's
# QTEST_MAIN into a registration.
#
# For a developer:
#   - run one test of a group by hand (QtTest options and function names as
#     usual): tests/bin/tst_group_models_1 tst_user_records -o -,txt [function...]
#     (`ctest -V -R <test>` shows the command; the program without an argument
#     lists its tests);
#   - each test's own program still exists, outside "all":
#     cmake --build build/test --target tst_user_records;
#   - -DZEL_GROUP_TESTS=OFF builds one program per test again (the release
#     configuration always does).
# A test source whose file-level names (anonymous namespaces, static helpers,
# Q_DECLARE_METATYPE of the same type) clash with a neighbour's in the batch
# (a "redefinition" or "ambiguous" error in a tst_group_* Unity object) is
# listed in ZEL_TEST_ALONE below: it is compiled alone, still linked into its
# group's program.

option(ZEL_GROUP_TESTS "Compile the tests of a folder as few programs (on in the sanitizer configuration)"
    ${ZEL_SANITIZE})

# The folders under tests/ whose tests keep one program per test even here
# (none so far: every folder is grouped).
set(ZEL_UNGROUPED_TEST_FOLDERS)

# Tests that keep a program of their own because they check what their own
# process image holds (which libraries are mapped before first use), which a
# neighbour's libraries in the same program would change, or what runs at their
# exit (the order in which statics and held plug-ins are freed).
set(ZEL_TEST_OWN_PROGRAM
    tst_plugin_exit
    tst_plugin_registration
)

# Test sources (path from the top of the repository) compiled alone within
# their group.
set(ZEL_TEST_ALONE
    tests/api_rpc/tst_directory_services.cpp
    tests/api_rpc/tst_rpc_wrapper_rules.cpp
    tests/call_chat/tst_call_chat_panel.cpp
    tests/call_chat/tst_call_comment_toasts.cpp
    tests/call_controls/tst_call_more_menu.cpp
    tests/call_engine/tst_e2e_captions.cpp
    tests/call_info/tst_participant_info_sheet.cpp
    tests/call_mini/tst_overlay_toast.cpp
    tests/call_transcript_view/tst_ai_call_ask.cpp
    tests/call_transcript_view/tst_e2e_call_transcript.cpp
    tests/events/tst_events_dispatch.cpp
    tests/l10n/tst_l10n_views.cpp
    tests/meeting/devices/tst_call_device_picker.cpp
    tests/meeting/video/tst_call_participant.cpp
    tests/meeting/video/tst_e2e_call_stage.cpp
    tests/meeting_preview/tst_e2e_meeting_preview.cpp
    tests/messages/tst_message_row_parts.cpp
    tests/models/tst_notification_records.cpp
    tests/models_actor/tst_actors_service.cpp
    tests/models_actor/tst_attachment_records.cpp
    tests/people/tst_e2e_people.cpp
    tests/people/tst_info_screens.cpp
    tests/people/tst_users_picker.cpp
    tests/plugins/tst_plugin_channels.cpp
    tests/room/tst_dev_room_media.cpp
    tests/room/tst_dev_room_rejoin_media.cpp
    tests/runner/tst_desktop_color_scheme.cpp
    tests/search/tst_search_screen.cpp
    tests/search/tst_search_shortcut.cpp
    tests/settings/tst_settings_screens.cpp
    tests/settings/tst_whats_new.cpp
    tests/zel_pxu/tst_pxu_inputs.cpp
    tests/zel_pxu/tst_pxu_inputs_view.cpp
    tests/zelvaro/tst_client_ai.cpp
    tests/zelvaro/tst_client_analytics.cpp
    tests/zelvaro/tst_client_app_links.cpp
    tests/zelvaro/tst_client_attachments.cpp
    tests/zelvaro/tst_client_call.cpp
    tests/zelvaro/tst_client_event.cpp
    tests/zelvaro/tst_client_linked_actors.cpp
    tests/zelvaro/tst_client_search_formless.cpp
)

# zel_test_group_key(<test> <key-var> <class-var> <sources-var>): how the test's
# program is built, as one text (empty when it cannot join a group), the test
# class its main runs, and its sources.
function(zel_test_group_key test key_out class_out sources_out)
    set(${key_out} "" PARENT_SCOPE)
    if(test IN_LIST ZEL_TEST_OWN_PROGRAM)
        return()
    endif()
    get_target_property(_sources ${test} SOURCES)
    set(_resolved)
    set(_class)
    foreach(_src ${_sources})
        if(_src MATCHES "\\$<")
            return()
        endif()
        if(IS_ABSOLUTE "${_src}")
            set(_path "${_src}")
        else()
            set(_path "${CMAKE_CURRENT_SOURCE_DIR}/${_src}")
        endif()
        cmake_path(NORMAL_PATH _path)
        list(APPEND _resolved ${_path})
        if(_path MATCHES "\\.(h|hpp)$")
            continue()
        endif()
        if(NOT _path MATCHES "\\.cpp$")
            return()
        endif()
        file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_path})
        if(_rel IN_LIST ZEL_UNITY_ALONE)
            return()
        endif()
        foreach(_prop COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES
                SKIP_UNITY_BUILD_INCLUSION SKIP_AUTOMOC)
            get_source_file_property(_value ${_path} ${_prop})
            if(_value)
                return()
            endif()
        endforeach()
        file(READ ${_path} _text)
        if(_text MATCHES "int[ \t\n]+main[ \t]*\\(")
            return()
        endif()
        set(_main_re "(^|\n)[ \t]*QTEST_(GUILESS_|APPLESS_)?MAIN[ \t]*\\(([A-Za-z0-9_:]+)\\)")
        if(_text MATCHES "${_main_re}")
            if(_class)
                return()
            endif()
            set(_class ${CMAKE_MATCH_3})
        endif()
    endforeach()
    if(NOT _class)
        return()
    endif()
    # The libraries and include folders may differ: a group links and reads
    # all of its tests' (the packages are one shared library here anyway).
    # What QTEST_MAIN makes of a test depends on the Qt modules it links, so
    # that must match.
    zel_qt_application_kind(${test} _kind)
    set(_key "application=${_kind}|")
    foreach(_prop COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES LINK_OPTIONS
            LINK_DIRECTORIES PRECOMPILE_HEADERS ZEL_SHARED_PCH_USER MANUALLY_ADDED_DEPENDENCIES
            AUTOMOC_MOC_OPTIONS)
        get_target_property(_value ${test} ${_prop})
        string(APPEND _key "${_prop}=${_value}|")
    endforeach()
    set(${key_out} "${_key}" PARENT_SCOPE)
    set(${class_out} ${_class} PARENT_SCOPE)
    set(${sources_out} ${_resolved} PARENT_SCOPE)
endfunction()

# zel_qt_application_kind(<target> <out-var>): QApplication, QGuiApplication
# or QCoreApplication, as QTEST_MAIN picks by the Qt modules the target links
# (directly or through others).
function(zel_qt_application_kind target out)
    set(_seen)
    set(_queue ${target})
    set(_kind QCoreApplication)
    while(_queue)
        list(POP_FRONT _queue _t)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _t "${_t}")
        if(NOT TARGET "${_t}" OR "${_t}" IN_LIST _seen)
            continue()
        endif()
        list(APPEND _seen ${_t})
        get_target_property(_aliased ${_t} ALIASED_TARGET)
        if(_aliased)
            set(_t ${_aliased})
        endif()
        if(_t MATCHES "^Qt6::Widgets(Private)?$")
            set(_kind QApplication)
            break()
        elseif(_t MATCHES "^Qt6::Gui(Private)?$")
            set(_kind QGuiApplication)
        endif()
        get_target_property(_kindprop ${_t} TYPE)
        if(NOT _kindprop STREQUAL "INTERFACE_LIBRARY")
            get_target_property(_imported ${_t} IMPORTED)
            if(NOT _imported)
                get_target_property(_links ${_t} LINK_LIBRARIES)
                if(_links)
                    list(APPEND _queue ${_links})
                endif()
            endif()
        endif()
        get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
        if(_iface)
            list(APPEND _queue ${_iface})
        endif()
    endwhile()
    set(${out} ${_kind} PARENT_SCOPE)
endfunction()

# zel_group_tests(): called when a test folder's CMakeLists.txt is done (see
# zel_add_test); groups the folder's tests and adds their ctest entries.
function(zel_group_tests)
    get_property(_tests DIRECTORY PROPERTY ZEL_FOLDER_TESTS)
    file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    if(_folder IN_LIST ZEL_UNGROUPED_TEST_FOLDERS)
        foreach(_t ${_tests})
            zel_register_test(${_t} $<TARGET_FILE:${_t}>)
        endforeach()
        return()
    endif()
    set(_hashes)
    foreach(_t ${_tests})
        zel_test_group_key(${_t} _key _class _sources)
        if(NOT _key)
            zel_register_test(${_t} $<TARGET_FILE:${_t}>)
            continue()
        endif()
        string(MD5 _h "${_key}")
        if(NOT _h IN_LIST _hashes)
            list(APPEND _hashes ${_h})
        endif()
        list(APPEND _members_${_h} ${_t})
        set(_class_${_t} ${_class})
        set(_sources_${_t} ${_sources})
    endforeach()

    string(REGEX REPLACE "[^A-Za-z0-9_]" "_" _folder "${_folder}")
    # One unity batch per group: the batch's size less the group's own main.
    set(_batch 8)
    if(CMAKE_UNITY_BUILD_BATCH_SIZE)
        set(_batch ${CMAKE_UNITY_BUILD_BATCH_SIZE})
    endif()
    math(EXPR _room "${_batch} - 1")
    set(_count 0)
    foreach(_h ${_hashes})
        # Split the tests built alike into groups of at most _room sources.
        set(_chunks)
        set(_chunk)
        set(_chunk_cpps)
        set(_n 0)
        foreach(_t ${_members_${_h}})
            set(_new)
            foreach(_src ${_sources_${_t}})
                if(_src MATCHES "\\.cpp$" AND NOT _src IN_LIST _chunk_cpps)
                    list(APPEND _new ${_src})
                endif()
            endforeach()
            list(LENGTH _new _more)
            list(LENGTH _chunk_cpps _have)
            math(EXPR _total "${_have} + ${_more}")
            if(_chunk AND _total GREATER _room)
                math(EXPR _n "${_n} + 1")
                set(_chunk_${_n} ${_chunk})
                set(_chunk)
                set(_chunk_cpps)
            endif()
            list(APPEND _chunk ${_t})
            list(APPEND _chunk_cpps ${_new})
        endforeach()
        math(EXPR _n "${_n} + 1")
        set(_chunk_${_n} ${_chunk})

        foreach(_i RANGE 1 ${_n})
            set(_members ${_chunk_${_i}})
            list(LENGTH _members _size)
            if(_size LESS 2)
                zel_register_test(${_members} $<TARGET_FILE:${_members}>)
                continue()
            endif()
            math(EXPR _count "${_count} + 1")
            zel_add_test_group(tst_group_${_folder}_${_count} ${_members})
        endforeach()
    endforeach()
endfunction()

# zel_add_test_group(<program> <tests...>): one program of the given tests,
# compiled as the first of them is, with every library and include folder of
# each; each test's ctest entry runs it.
function(zel_add_test_group group)
    set(_members ${ARGN})
    list(GET _members 0 _first)
    set(_sources)
    set(_aliases)
    foreach(_t ${_members})
        foreach(_src ${_sources_${_t}})
            if(NOT _src IN_LIST _sources)
                list(APPEND _sources ${_src})
            endif()
        endforeach()
        string(APPEND _aliases "        {\"${_t}\", \"${_class_${_t}}\"},\n")
    endforeach()
    set(_header ${PROJECT_SOURCE_DIR}/tests/support/test_group.h)
    set(_main ${CMAKE_CURRENT_BINARY_DIR}/${group}_main.cpp)
    file(CONFIGURE OUTPUT ${_main} CONTENT
"// Generated by zel_group_tests (cmake/ZelTestGroups.cmake): the tests of this
// program by their ctest name and test class.
#include \"@_header@\"

int main(int argc, char *argv[])
{
    return zel::testgroup::run(argc, argv, {
@_aliases@    });
}
" @ONLY)
    add_executable(${group} ${_sources} ${_main})
    set_target_properties(${group} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    foreach(_prop COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES LINK_OPTIONS
            LINK_DIRECTORIES PRECOMPILE_HEADERS ZEL_SHARED_PCH_USER AUTOMOC_MOC_OPTIONS)
        get_target_property(_value ${_first} ${_prop})
        if(_value)
            set_property(TARGET ${group} PROPERTY ${_prop} "${_value}")
        endif()
    endforeach()
    foreach(_prop LINK_LIBRARIES INCLUDE_DIRECTORIES)
        set(_all)
        foreach(_t ${_members})
            get_target_property(_value ${_t} ${_prop})
            if(NOT _value)
                continue()
            endif()
            foreach(_item ${_value})
                if(NOT _item IN_LIST _all)
                    list(APPEND _all ${_item})
                endif()
            endforeach()
        endforeach()
        set_property(TARGET ${group} PROPERTY ${_prop} "${_all}")
    endforeach()
    get_target_property(_deps ${_first} MANUALLY_ADDED_DEPENDENCIES)
    if(_deps)
        add_dependencies(${group} ${_deps})
    endif()
    # The header goes to the test sources only (it must come before their
    # first QtTest include): in the unity batch it is read before the first
    # source; a source compiled alone reads it first when it is compiled for
    # this program (not for the test's own program, which keeps its main).
    # The moc step's file needs none of it and stays a plain, light compile.
    set_property(TARGET ${group} PROPERTY UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"${_header}\"")
    set(_for_group "$<$<STREQUAL:$<TARGET_PROPERTY:NAME>,${group}>")
    foreach(_src ${_sources})
        file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_src})
        if(_rel IN_LIST ZEL_TEST_ALONE)
            set_source_files_properties(${_src} PROPERTIES
                SKIP_UNITY_BUILD_INCLUSION ON
                COMPILE_OPTIONS "${_for_group}:-include>;${_for_group}:${_header}>")
        endif()
    endforeach()
    foreach(_t ${_members})
        # Each test's own program stays buildable by name, for debugging.
        set_property(TARGET ${_t} PROPERTY EXCLUDE_FROM_ALL ON)
        zel_register_test(${_t} $<TARGET_FILE:${group}> ${_t})
    endforeach()
endfunction()
