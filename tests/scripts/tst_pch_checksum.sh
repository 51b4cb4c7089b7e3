#!/usr/bin/env bash
# The shared precompiled headers' compiler launcher (cmake/zel_pch_compile.sh):
# the checksum it writes beside a header image is the same for the same
# headers and flags in another checkout, changes with a header's content or a
# flag, and is written only for an image the compile made.
set -u
launcher=$1
# shellcheck source=/dev/null
source "$(dirname "$0")/test_lib.sh"

# A stand-in compiler: "-o <out>" and "-MF <depfile>" as clang takes them;
# the depfile names the source and every header given with -include, as a
# compiler's does (absolute paths, continued lines). FAKE_FAIL fails it.
cat >"$work/fakecc" <<'FAKE'
#!/usr/bin/env bash
[[ "${1:-}" == "--version" ]] && { echo "fakecc 1.0"; exit 0; }
[[ -n "${FAKE_FAIL:-}" ]] && exit 3
out= dep= src=; inputs=()
while (($#)); do
    case "$1" in
    -o) out=$2; shift ;;
    -MF) dep=$2; shift ;;
    -include) inputs+=("$2"); shift ;;
    -c) src=$2; shift ;;
    esac
    shift
done
echo "image of $PWD" >"$out"
if [[ -n "$dep" ]]; then
    { printf '%s: %s' "$out" "$src"; for f in "${inputs[@]}"; do printf ' \\\n  %s' "$f"; done; echo; } >"$dep"
fi
FAKE
chmod +x "$work/fakecc"
mkdir -p "$work/system"
echo "struct QObject {};" >"$work/system/qobject.h"
echo "namespace std {}" >"$work/system/memory"

# checkout <folder>: a checkout with its build folder and the image's source
# and header there, as CMake writes them.
checkout() {
    mkdir -p "$1/build/CMakeFiles/pch.dir"
    echo "// empty" >"$1/cmake_pch.cpp"
    echo "#include <qobject.h>" >"$1/build/CMakeFiles/pch.dir/cmake_pch.hxx"
}
# compile <checkout> <output> [extra flags...]: the image's compile through the
# launcher, run in the build folder as ninja runs it; prints the checksum.
compile() {
    local dir=$1 out=$2
    shift 2
    (cd "$dir/build" && bash "$launcher" "$dir" "$work/fakecc" -DQT_NO_KEYWORDS "$@" \
        -include "$dir/build/CMakeFiles/pch.dir/cmake_pch.hxx" -include "$work/system/qobject.h" \
        -include "$work/system/memory" -MD -MT "$out" -MF "$out.d" -o "$out" -c "$dir/cmake_pch.cpp")
}
sum_of() { cat "$1/build/CMakeFiles/pch.dir/cmake_pch.hxx.pch.sum" 2>/dev/null; }
image=CMakeFiles/pch.dir/cmake_pch.hxx.pch

checkout "$work/first"
checkout "$work/second-checkout"
compile "$work/first" "$image" || fail "the compile through the launcher failed"
first=$(sum_of "$work/first")
[[ "$first" =~ ^[0-9a-f]{64}$ ]] || fail "no checksum beside the image: '$first'"
[[ "$(cat "$work/first/build/$image")" == "image of $work/first/build" ]] ||
    fail "the image is not the compiler's"

# Another checkout, same headers and flags: the same checksum, though the
# image itself (its paths) differs.
compile "$work/second-checkout" "$image"
[[ "$(sum_of "$work/second-checkout")" == "$first" ]] || fail "another checkout's checksum differs"

# A header's content or a flag changes the checksum.
echo "struct QObject { int changed; };" >"$work/system/qobject.h"
compile "$work/second-checkout" "$image"
changed=$(sum_of "$work/second-checkout")
[[ -n "$changed" && "$changed" != "$first" ]] || fail "a changed header kept the checksum"
compile "$work/second-checkout" "$image" -DQT_USE_QSTRINGBUILDER
[[ "$(sum_of "$work/second-checkout")" != "$changed" ]] || fail "an added definition kept the checksum"

# An ordinary object gets no checksum; a failed compile fails the launcher
# with the compiler's status and leaves no new checksum.
compile "$work/first" CMakeFiles/pch.dir/other.o
[[ ! -e "$work/first/build/CMakeFiles/pch.dir/other.o.sum" ]] || fail "a checksum beside an object"
rm -f "$work/first/build/$image.sum"
FAKE_FAIL=1 compile "$work/first" "$image"
status=$?
[[ $status == 3 ]] || fail "a failed compile gave status $status"
[[ ! -e "$work/first/build/$image.sum" ]] || fail "a checksum after a failed compile"

# Without a depfile the headers read are unknown: an old checksum goes.
compile "$work/first" "$image"
(cd "$work/first/build" && bash "$launcher" "$work/first" "$work/fakecc" -o "$image" -c "$work/first/cmake_pch.cpp")
[[ ! -e "$work/first/build/$image.sum" ]] || fail "a checksum kept without a depfile"

finish
