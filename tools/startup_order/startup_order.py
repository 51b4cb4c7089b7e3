"""The functions a start runs, for placing them side by side in the client's library.

usage: python3 -B -I -S startup_order.py --library <file name> <callgrind output>... > <order file>

A start runs about a tenth of the client library's code, spread over all of
it; the loader maps the library's pages in blocks, so the start kept most of
the library's code resident. Compiled with one section per function, the
functions a start runs can be laid out together at the front of the library:
the start then maps and keeps far fewer pages.

It reads callgrind profiles (`valgrind --tool=callgrind --demangle=no`) of
the starts to lay out, and prints the symbol of every function of the named
library that ran in any of them, sorted, one per line, under a comment header.
A function callgrind shows as an address is left out; a constructor or
destructor is listed with the variant whose section holds its code. callgrind
names no function outside the section called .text, so the profiles must be
of a library laid out without a list (tools/startup_order/refresh links one
and writes the list anew from the release build's starts). The build turns
the list into a linker script (cmake/ZelStartupOrder.cmake); a name that no
longer exists matches nothing there, so an old list costs only the order of
the functions it misses.
"""

import re
import sys

_DEFINITION = re.compile(r"^(c?ob|c?fn)=\((\d+)\)(?: (.*))?$")
_ADDRESS = re.compile(r"^0x[0-9a-fA-F]+$")
# A constructor or destructor's kind in a mangled name: C1/D1 after the class
# name, before its parameters (E...) or template arguments (I...).
_STRUCTOR = re.compile(r"(?<=[A-Za-z0-9_])([CD])1(?=[EI])")


def functions_run(lines, library):
    """The names of the functions of `library` (a file name) that the profile saw run."""
    objects = {}
    functions = {}
    current_object = None
    found = set()
    for line in lines:
        match = _DEFINITION.match(line.rstrip("\n"))
        if not match:
            continue
        kind, number, name = match.groups()
        if kind.endswith("ob"):
            if name is not None:
                objects[number] = name
            if kind == "ob":
                current_object = objects.get(number)
            continue
        if name is not None:
            functions[number] = name
        if kind != "fn" or current_object is None:
            continue
        if current_object.rsplit("/", 1)[-1] != library:
            continue
        symbol = functions.get(number)
        if symbol is None:
            continue
        # A recursion level is written as a suffix: 'foo'2.
        symbol = re.sub(r"'\d+$", "", symbol)
        if _ADDRESS.match(symbol):
            continue
        found.add(symbol)
    return found


def with_structor_variants(names):
    """A complete-object constructor or destructor (C1, D1) is an alias of the
    base-object one (C2, D2), whose section holds the code: name both."""
    variants = set(names)
    for name in names:
        if name.startswith("_Z"):
            variants.add(_STRUCTOR.sub(lambda m: m.group(1) + "2", name))
    return variants


def main(argv):
    if len(argv) >= 3 and argv[0] == "--library":
        library = argv[1]
        names = set()
        for path in argv[2:]:
            with open(path, encoding="utf-8", errors="replace") as f:
                names |= functions_run(f, library)
        names = with_structor_variants(names)
        if not names:
            sys.stderr.write("startup_order: no function of %s ran in the profiles\n" % library)
            return 1
        sys.stdout.write("# The functions of %s that a start runs (tools/startup_order).\n" % library)
        for name in sorted(names):
            sys.stdout.write(name + "\n")
        return 0
    sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
