# What the shell tests share, sourced after their arguments are read: a
# throw-away folder ($work, removed at exit), `fail <text>` to report and count
# a failure, and `finish` to end the test with the count.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
finish() {
    if ((failures)); then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "all passed"
    exit 0
}
