# zel_startup_order(<target> <list file>): lays out the functions named in the
# list (one symbol per line, '#' starts a comment line) ahead of the target's
# other code. The target's objects must be compiled with -ffunction-sections;
# the linker is GNU ld. A start runs a small part of a large library, spread
# over all of it, and the loader maps a library's pages in blocks, so that part
# kept most of the library's pages resident; side by side it keeps few. A name
# that no longer exists matches nothing, so an old list costs only the order
# of the functions it misses. The script is written only when the list
# changes, and a changed list relinks the target.
function(zel_startup_order target list)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    # Only names a section pattern of the linker takes as they are.
    file(STRINGS ${list} _functions REGEX "^[A-Za-z_.$][A-Za-z0-9_.$]*$")
    list(TRANSFORM _functions PREPEND "    *(.text.")
    list(TRANSFORM _functions APPEND ")")
    list(JOIN _functions "\n" _patterns)
    set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_startup_order.ld)
    # INSERT keeps the linker's default script in force around the new section.
    file(CONFIGURE OUTPUT ${_script} CONTENT
        "SECTIONS\n{\n  .text.zel_startup :\n  {\n${_patterns}\n  }\n}\nINSERT BEFORE .text;\n")
    target_link_options(${target} PRIVATE -Wl,-T,${_script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_script})
endfunction()
