#!/usr/bin/env bash
# What the test command's scripts share: the summary line of the phases' wall
# time, and the compiler cache's folder kept when HOME changes.
set -u
root=$1
# shellcheck source=/dev/null
source "$(dirname "$0")/test_lib.sh"

# shellcheck source=../../scripts/common.sh
source "$root/scripts/common.sh"

# Phases ended in order, one that took over an hour, and one the run stopped in.
export ZEL_PHASE_LOG="$work/phases"
now=$EPOCHSECONDS
cat >"$ZEL_PHASE_LOG" <<LOG
begin $((now - 4000)) setup
end $((now - 3998)) setup
begin $((now - 3998)) build
end $((now - 400)) build
begin $((now - 400)) fuzz build
end $((now - 95)) fuzz build
begin $((now - 95)) fuzz runs
LOG
line=$(zel_phase_summary)
expected="wall time: setup 0:02, build 59:58, fuzz build 5:05, fuzz runs 1:35 (stopped); total 66:40"
# The clock may move by a second between writing the log and reading it.
expected_later="wall time: setup 0:02, build 59:58, fuzz build 5:05, fuzz runs 1:36 (stopped); total 66:41"
[[ "$line" == "$expected" || "$line" == "$expected_later" ]] || fail "summary: '$line'"

# The helpers write what the summary reads, also from a script started later.
: >"$ZEL_PHASE_LOG"
zel_phase_begin tests
bash -c "source '$root/scripts/common.sh'; zel_phase_begin fuzz runs; zel_phase_end fuzz runs"
zel_phase_end tests
line=$(zel_phase_summary)
[[ "$line" =~ ^"wall time: tests 0:0"[0-9]", fuzz runs 0:0"[0-9]"; total 0:0"[0-9]$ ]] ||
    fail "phases of two scripts: '$line'"

# Without a log, no summary and no file.
unset ZEL_PHASE_LOG
zel_phase_begin setup
[[ -z "$(zel_phase_summary)" ]] || fail "a summary without a log"

# The compiler cache's folder is resolved under the user's HOME by the first
# build and kept for a build under another HOME (the fuzzing configuration's).
mkdir -p "$work/bin"
cat >"$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "${CCACHE_DIR:-unset}" >>"$CACHE_LOG"
FAKE
cat >"$work/bin/ccache" <<'FAKE'
#!/usr/bin/env bash
[[ "$*" == "--get-config cache_dir" ]] && echo "$HOME/.cache-of-this-home"
FAKE
chmod +x "$work/bin/cmake" "$work/bin/ccache"
(
    PATH="$work/bin:$PATH"
    unset CCACHE_DIR
    export CACHE_LOG="$work/cache.log"
    export HOME="$work/user"
    ZEL_BUILD_DIR="$work/out" zel_build test Debug
    export HOME="$work/throw-away"
    bash -c "source '$root/scripts/common.sh'; ZEL_BUILD_DIR='$work/out2' zel_build fuzz Debug"
)
expected_cache=$(printf '%s\n' "$work/user/.cache-of-this-home" "$work/user/.cache-of-this-home" \
    "$work/user/.cache-of-this-home" "$work/user/.cache-of-this-home")
[[ "$(cat "$work/cache.log")" == "$expected_cache" ]] ||
    fail "the cache folders the builds saw: $(tr '\n' ' ' <"$work/cache.log")"

finish
