#!/usr/bin/env bash
# The run command builds the client, its plug-ins, the application library and
# the dev server, and nothing else; the test command builds everything.
set -u
root=$1
build=$2
ninja=$3
# shellcheck source=/dev/null
source "$(dirname "$0")/test_lib.sh"

# shellcheck source=../../scripts/common.sh
source "$root/scripts/common.sh"

# What zel_build asks of cmake, with a cmake that only records its arguments.
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<FAKE
#!/usr/bin/env bash
echo "\$*" >>"$work/cmake.log"
FAKE
chmod +x "$work/bin/cmake"
(
    PATH="$work/bin:$PATH"
    ZEL_BUILD_DIR="$work/out"
    ZEL_BUILD_ONLY="$ZEL_RUN_TARGETS"
    zel_build release RelWithDebInfo
    ZEL_BUILD_ONLY=""
    zel_build test Debug -DZEL_SANITIZE=ON
)
run_build=$(grep -- '--build' "$work/cmake.log" | sed -n 1p)
test_build=$(grep -- '--build' "$work/cmake.log" | sed -n 2p)
[[ "$run_build" == *"--target $ZEL_RUN_TARGETS" ]] ||
    fail "the run configuration builds: $run_build"
[[ "$test_build" != *--target* ]] || fail "the test configuration builds only: $test_build"
grep -q '^ZEL_BUILD_ONLY="\$ZEL_RUN_TARGETS"$' "$root/scripts/run" ||
    fail "scripts/run does not build the run targets only"
grep -q 'ZEL_BUILD_ONLY' "$root/scripts/test" && fail "scripts/test restricts its build"

# What those targets need, read from this build's own graph.
if [ ! -f "$build/build.ninja" ]; then
    echo "not a Ninja build: the build graph cannot be read"
    exit 77
fi
# shellcheck disable=SC2086
"$ninja" -C "$build" -t commands $ZEL_RUN_TARGETS >"$work/commands" 2>"$work/ninja.err" ||
    fail "ninja cannot plan the run targets: $(cat "$work/ninja.err")"
for output in bin/zelvaro bin/data/app.so bin/zelvaro-devserver; do
    grep -Eq -- "-o $output( |\$)" "$work/commands" || fail "$output is not built"
done
# Every library the program loads from its folder: the engine and each plug-in.
libraries=0
for library in "$build"/bin/*.so; do
    [ -e "$library" ] || continue
    libraries=$((libraries + 1))
    name=${library#"$build"/}
    grep -Eq -- "-o $name( |\$)" "$work/commands" || fail "$name is not built"
done
[ $libraries -gt 0 ] || fail "no library of the program found in $build/bin"
offending=$(grep -oE -- '-o (tests|bench|fuzz)/[^ ]+' "$work/commands" | sed -n 1,3p)
[ -z "$offending" ] || fail "test, benchmark or fuzz code is built: $offending"

finish
