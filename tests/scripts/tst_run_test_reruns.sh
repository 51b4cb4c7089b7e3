#!/usr/bin/env bash
# The test launcher's second runs: once with slow unwinding when a leak report
# is the only failure, never when a test function failed or another sanitizer
# spoke, and the test's own exit code whenever the second run fails too.
set -u
launcher=$1
# shellcheck source=/dev/null
source "$(dirname "$0")/test_lib.sh"

# A stand-in test program. Its first argument says what it reports:
#   system-leak  a leak the slow unwinder attributes to a suppressed library
#                (reported only while unwinding is fast)
#   own-leak     a leak of the program's own, with either unwinder
#   failed-leak  a failed test function and a leak
#   asan-leak    an address error beside a leak
# Every run is counted in the file named by its second argument.
cat >"$work/fake_test" <<'FAKE'
#!/usr/bin/env bash
echo run >>"$2"
case ":${ASAN_OPTIONS:-}:" in
*:fast_unwind_on_malloc=0:*) slow=1 ;;
*) slow=0 ;;
esac
leak() {
    echo "==1==ERROR: LeakSanitizer: detected memory leaks"
    echo "Direct leak of 17 byte(s) in 1 object(s) allocated from:"
    echo "SUMMARY: AddressSanitizer: 17 byte(s) leaked in 1 allocation(s)."
    exit 23
}
case "$1" in
system-leak)
    echo "Totals: 4 passed, 0 failed, 0 skipped, 0 blacklisted, 10ms"
    [ "$slow" = 1 ] && exit 0
    leak
    ;;
own-leak)
    echo "Totals: 4 passed, 0 failed, 0 skipped, 0 blacklisted, 10ms"
    leak
    ;;
failed-leak)
    echo "FAIL!  : TestX::one() 'false' returned FALSE."
    echo "Totals: 3 passed, 1 failed, 0 skipped, 0 blacklisted, 10ms"
    leak
    ;;
asan-leak)
    echo "==1==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010"
    echo "Totals: 4 passed, 0 failed, 0 skipped, 0 blacklisted, 10ms"
    leak
    ;;
esac
FAKE
chmod +x "$work/fake_test"

# check <case> <expected exit code> <expected runs>
check() {
    local runs="$work/$1.runs"
    ASAN_OPTIONS="detect_leaks=1" bash "$launcher" "$work/fake_test" "$1" "$runs" >"$work/$1.out" 2>&1
    local rc=$?
    local count
    count=$(wc -l <"$runs")
    [ "$rc" -eq "$2" ] || fail "$1: exit code $rc, expected $2"
    [ "$count" -eq "$3" ] || fail "$1: ran $count times, expected $3"
}

check system-leak 0 2
grep -q "running once more with slow unwinding" "$work/system-leak.out" ||
    fail "system-leak: the second run is not announced"
check own-leak 23 2
grep -q "Direct leak of 17 byte" "$work/own-leak.out" || fail "own-leak: the report is not shown"
check failed-leak 23 1
check asan-leak 23 1

# The slow unwinding is added to what the test was given, not in its place.
cat >"$work/print_options" <<'FAKE'
#!/usr/bin/env bash
echo "options: ${ASAN_OPTIONS:-}"
echo "Totals: 1 passed, 0 failed, 0 skipped, 0 blacklisted, 1ms"
echo "==1==ERROR: LeakSanitizer: detected memory leaks"
exit 23
FAKE
chmod +x "$work/print_options"
ASAN_OPTIONS="detect_leaks=1:detect_odr_violation=0" bash "$launcher" "$work/print_options" \
    >"$work/options.out" 2>&1
grep -q "^options: detect_leaks=1:detect_odr_violation=0:fast_unwind_on_malloc=0$" "$work/options.out" ||
    fail "the second run's options: $(grep '^options:' "$work/options.out" | tail -n 1)"

finish
