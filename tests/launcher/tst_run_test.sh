#!/usr/bin/env bash
# Drives the test launcher with a fake test program whose successive runs print
# and exit as each case says, and checks how often it ran and what came out.
set -u
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

passed='Totals: 3 passed, 0 failed, 0 skipped, 0 blacklisted, 10ms'
tracer=$'Tracer caught signal 11: addr=0xc908 pc=0x1 sp=0x2\n==1==LeakSanitizer has encountered a fatal error.'
failed='FAIL!  : T::f() Compared values are not the same'
leak=$'==1==ERROR: LeakSanitizer: detected memory leaks\nSUMMARY: AddressSanitizer: 8 byte(s) leaked'

# fake <case> <run outputs and codes...>: writes a program that, on its n-th
# run, prints the n-th text and exits with the n-th code.
fake() {
    local dir=$work/$1; shift
    mkdir -p "$dir"
    local n=0
    while [ $# -gt 0 ]; do
        n=$((n + 1))
        printf '%s\n' "$1" >"$dir/out$n"
        echo "$2" >"$dir/rc$n"
        shift 2
    done
    cat >"$dir/prog" <<PROG
#!/usr/bin/env bash
n=\$(( \$(cat "$dir/count" 2>/dev/null || echo 0) + 1 ))
echo \$n >"$dir/count"
cat "$dir/out\$n"
exit \$(cat "$dir/rc\$n")
PROG
    chmod +x "$dir/prog"
}

# check <case> <expected exit code> <expected runs> <text expected in output>
check() {
    local dir=$work/$1
    local out rc runs
    out=$(bash "$launcher" "$dir/prog")
    rc=$?
    runs=$(cat "$dir/count")
    if [ "$rc" != "$2" ] || [ "$runs" != "$3" ] || ! grep -qF -- "$4" <<<"$out"; then
        echo "FAIL: $1: exit $rc (want $2), runs $runs (want $3), output:"
        echo "$out"
        failures=$((failures + 1))
    else
        echo "PASS: $1"
    fi
}

fake pass_first "$passed" 0
check pass_first 0 1 "$passed"

fake tracer_then_pass "$passed"$'\n'"$tracer" 1 "$passed" 0
check tracer_then_pass 0 2 "running once more"

fake tracer_twice "$passed"$'\n'"$tracer" 1 "$passed"$'\n'"$tracer" 1
check tracer_twice 1 2 "LeakSanitizer has encountered a fatal error"

fake tracer_after_failed_test "$failed"$'\nTotals: 2 passed, 1 failed\n'"$tracer" 1 "$passed" 0
check tracer_after_failed_test 1 1 "$failed"

fake tracer_after_leak "$passed"$'\n'"$leak"$'\n'"$tracer" 1 "$passed" 0
check tracer_after_leak 1 1 "detected memory leaks"

fake tracer_without_totals "$tracer" 1 "$passed" 0
check tracer_without_totals 1 1 "Tracer caught signal"

fake ordinary_failure "$passed" 3 "$passed" 0
check ordinary_failure 3 1 "$passed"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
