#!/usr/bin/env bash
# Runs one test command and passes its output and exit code through.
#
# LeakSanitizer's stop-the-world tracer occasionally segfaults by itself while
# the process exits, after every test has passed: it reports "Tracer caught
# signal 11" and "LeakSanitizer has encountered a fatal error" and no leak at
# all. That crash is in the sanitizer runtime, not in the program, and happens
# roughly once in a few hundred exits, so a suite of a hundred leak-checked
# tests would go red every few runs. The command is run a second time, once,
# only when that exact signature is the whole failure: every QtTest function
# passed, and no sanitizer or runtime error was reported.
#
# Each run gets a home folder of its own (with its own XDG folders): tests run
# in parallel, and the client keeps its database, preferences and token key
# under the home, so a shared one would let one test's sign-out delete another
# test's sessions.
set -u

if [ $# -eq 0 ]; then
    echo "usage: run_test.sh <command> [arguments...]" >&2
    exit 2
fi

log=$(mktemp)
home=""
child=0
cleanup() {
    rm -f "$log"
    [ -n "$home" ] && rm -rf "$home"
}
trap cleanup EXIT
# ctest stops a test that runs out of time with SIGTERM: pass it on, and show
# what the test printed so far.
on_term() {
    [ "$child" -ne 0 ] && kill -TERM "$child" 2>/dev/null
    cat "$log"
    exit 143
}
trap on_term TERM INT

run_once() {
    [ -n "$home" ] && rm -rf "$home"
    home=$(mktemp -d)
    export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # Output goes to a file rather than through a pipe, so a process the test
    # leaves behind holding its output open does not hold this script.
    "$@" >"$log" 2>&1 &
    child=$!
    watch_deadline "$child"
    wait "$child"
    local rc=$?
    child=0
    return $rc
}

# ctest kills a test that runs out of its time without a word, so a test that
# hangs once in a hundred runs would leave nothing to go on. A little before
# ctest's limit (ZEL_TEST_DEADLINE seconds, set by zel_add_test), the stack of
# every thread goes into the output and the test is stopped here instead.
watch_deadline() {
    local pid=$1 deadline=${ZEL_TEST_DEADLINE:-0}
    [ "$deadline" -gt 0 ] || return 0
    (
        exec >/dev/null 2>&1
        end=$((SECONDS + deadline))
        while kill -0 "$pid" 2>/dev/null; do
            if [ $SECONDS -ge $end ]; then
                echo "run_test.sh: the test still runs after ${deadline} s; the stacks of its threads:" >>"$log"
                # A wrapper (a private bus, a virtual display) runs the test as its child.
                pids=$pid
                next=$pid
                while next=$(pgrep -d ' ' -P "${next// /,}") && [ -n "$next" ]; do
                    pids="$pids $next"
                done
                if command -v gdb >/dev/null; then
                    for p in $pids; do
                        echo "--- process $p: $(tr '\0' ' ' </proc/$p/cmdline 2>/dev/null)" >>"$log"
                        timeout 60 gdb -p "$p" -batch -nx -ex "set pagination off" \
                            -ex "thread apply all bt 40" >>"$log" 2>&1
                    done
                fi
                kill -KILL $pids
                break
            fi
            sleep 1
        done
    ) &
}

only_tracer_crash() {
    grep -q "Tracer caught signal 11" "$log" || return 1
    grep -q "LeakSanitizer has encountered a fatal error" "$log" || return 1
    grep -q "^Totals: [0-9]* passed, 0 failed" "$log" || return 1
    grep -Eq "^FAIL!|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|SUMMARY: " "$log" && return 1
    return 0
}

# A leak reported after every test function passed, and nothing else: its
# stack may be cut short where the fast unwinder met a library built without
# frame pointers (a media back end's plug-ins, the PulseAudio client); the
# frame after that is garbage, so the report names none of the modules that
# the suppressions match. Slow unwinding follows the unwind tables through such
# libraries and attributes the leak for certain: suppressed when it is a
# system library's, reported again with its whole stack when it is the
# program's. Tests whose every run leaks so (those that list Qt Multimedia's
# devices) are unwound that way from the start (zel_add_test's MEDIA); the
# other tests, media ones included, unwind fast and come here only when such
# a leak shows.
only_leak_report() {
    grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log" || return 1
    grep -q "^Totals: [0-9]* passed, 0 failed" "$log" || return 1
    grep -Eq "^FAIL!|ERROR: (Address|UndefinedBehavior)Sanitizer|runtime error:|fatal error" "$log" && return 1
    return 0
}

run_once "$@"
rc=$?
if [ $rc -ne 0 ] && only_tracer_crash; then
    cat "$log"
    echo "run_test.sh: the leak checker's tracer crashed after every test passed; running once more"
    run_once "$@"
    rc=$?
elif [ $rc -ne 0 ] && only_leak_report; then
    cat "$log"
    echo "run_test.sh: a leak report was the only failure; running once more with slow unwinding," \
        "which attributes leaks inside libraries without frame pointers (zel_add_test's MEDIA unwinds so from the start)"
    export ASAN_OPTIONS="${ASAN_OPTIONS:-}:fast_unwind_on_malloc=0"
    run_once "$@"
    rc=$?
fi
cat "$log"
# A test killed by a signal the sanitizers do not report (a broken pipe, the
# out-of-memory killer) would otherwise end without a word.
if [ $rc -gt 128 ]; then
    echo "run_test.sh: the test ended by signal $((rc - 128)) ($(kill -l $((rc - 128)) 2>/dev/null))"
elif [ $rc -ne 0 ] && ! grep -Eq "^Totals: |ERROR: [A-Za-z]*Sanitizer" "$log"; then
    echo "run_test.sh: the test exited with code $rc before its summary"
fi
exit $rc
