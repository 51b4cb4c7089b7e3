# moc's results kept beside the compiler cache (tools/moc_cache/moc_cache.py).
#
# The compiler cache serves a fresh clone's compiles, but the automatic moc
# steps run moc again for every header, and each run reads some four hundred
# headers. With this, every target's automatic moc step runs moc through a
# small launcher in the build folder that looks the result up first. What the
# build gets is byte for byte what moc writes.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ZelSharedPackages.cmake)

option(ZEL_MOC_CACHE "Keep moc's results in a cache beside the compiler cache" ON)

function(zel_use_moc_cache)
    if(NOT ZEL_MOC_CACHE)
        return()
    endif()
    # The system's interpreter first: a version manager's stand-in on the
    # PATH can take a tenth of a second to start, and moc runs a thousand times.
    find_program(ZEL_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(ZEL_PYTHON3 python3)
    get_target_property(_moc Qt6::moc LOCATION)
    set(_script ${PROJECT_SOURCE_DIR}/tools/moc_cache/moc_cache.py)
    # The launcher quotes these paths for the shell; unusual ones go without.
    foreach(_path ZEL_PYTHON3 _moc PROJECT_SOURCE_DIR CMAKE_BINARY_DIR)
        if(NOT "${${_path}}" MATCHES "^/[A-Za-z0-9_./+-]*$")
            message(STATUS "moc cache: off (${_path} is '${${_path}}')")
            return()
        endif()
    endforeach()
    set(_launcher ${CMAKE_BINARY_DIR}/zel-moc)
    file(CONFIGURE OUTPUT ${_launcher} @ONLY CONTENT
"#!/bin/sh
exec '@ZEL_PYTHON3@' -B -I -S '@_script@' --moc '@_moc@' --source-root '@PROJECT_SOURCE_DIR@' --build-root '@CMAKE_BINARY_DIR@' -- \"$@\"
")
    file(CHMOD ${_launcher} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    zel_collect_targets(${PROJECT_SOURCE_DIR} _all)
    foreach(_t ${_all})
        get_target_property(_automoc ${_t} AUTOMOC)
        get_target_property(_exe ${_t} AUTOMOC_EXECUTABLE)
        if(_automoc AND NOT _exe)
            set_target_properties(${_t} PROPERTIES AUTOMOC_EXECUTABLE ${_launcher})
        endif()
    endforeach()
endfunction()
