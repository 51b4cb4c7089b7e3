#!/usr/bin/env bash
# The start-up order of the client's library: tools/startup_order lists the
# functions of one library that profiled starts ran, and cmake/ZelStartupOrder
# lays the listed functions out ahead of the library's other code.
# usage: tst_startup_order.sh <source root> <python3>
set -u
root=$1
python=$2
# shellcheck source=/dev/null
source "$(dirname "$0")/test_lib.sh"

# 1. The list, from two profiles in callgrind's compressed format: names are
#    given once and then referred to by number, objects are also defined on
#    call lines (cob=), a recursion level is a suffix, an unnamed function is an
#    address, and another library's functions are left out.
cat >"$work/first.out" <<'EOF'
version: 1
creator: callgrind-3.19.0
events: Ir
ob=(1) /opt/client/data/app.so
fl=(1) ???
fn=(1) _ZN3zel4Home5paintEv
1 40
cob=(2) /usr/lib/libQt6Core.so.6
cfn=(2) _ZN7QObject5eventEP6QEvent
calls=1 0
1 10
fn=(3) 0x00000000001cd170
1 3
ob=(2)
fn=(2)
1 10
ob=(1)
fn=(4) _ZN3zel4Home6layoutEv'2
1 1
EOF
cat >"$work/second.out" <<'EOF'
version: 1
events: Ir
ob=(7) /elsewhere/data/app.so
fn=(1) _ZN3zel4Home5paintEv
1 4
fn=(2) _ZN3zel6Splash4showEv
1 4
ob=(8) /opt/client/data/other_app.so
fn=(3) _ZN3zel5Other3runEv
1 4
EOF
if ! "$python" -B -I -S "$root/tools/startup_order/startup_order.py" --library app.so \
    "$work/first.out" "$work/second.out" >"$work/list" 2>"$work/err"; then
    fail "the list was not written: $(cat "$work/err")"
fi
expected='_ZN3zel4Home5paintEv
_ZN3zel4Home6layoutEv
_ZN3zel6Splash4showEv'
if [[ "$(grep -v '^#' "$work/list")" != "$expected" ]]; then
    fail "the list is not the app.so functions that ran, sorted:"
    cat "$work/list"
fi
if "$python" -B -I -S "$root/tools/startup_order/startup_order.py" --library none.so \
    "$work/first.out" >/dev/null 2>"$work/err"; then
    fail "profiles without the library's functions gave a list"
fi
grep -q "no function of none.so" "$work/err" || fail "no reason given: $(cat "$work/err")"

# 2. The layout: a library of three functions in source order, linked once
#    with an order that names the last of them (and a name that no longer
#    exists) and once with an empty order.
mkdir -p "$work/lib"
cat >"$work/lib/lib.cpp" <<'EOF'
extern "C" {
__attribute__((noinline)) int zel_first(int x) { return x * 3 + 1; }
__attribute__((noinline)) int zel_middle(int x) { return x * 5 + 2; }
__attribute__((noinline)) int zel_last(int x) { return x * 7 + 3; }
}
EOF
cat >"$work/lib/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(startup_order_check CXX)
include($root/cmake/ZelStartupOrder.cmake)
add_compile_options(-ffunction-sections)
add_library(lib SHARED lib.cpp)
zel_startup_order(lib \${ORDER})
EOF
printf '# first the last\nzel_last\nzel_gone\n' >"$work/order"
printf '# nothing\n' >"$work/empty"
address() { nm "$1" | awk -v n="$2" '$3 == n { print $1 }'; }
for order in order empty; do
    if ! cmake -S "$work/lib" -B "$work/build-$order" -G Ninja -DORDER="$work/$order" \
        >"$work/cmake-$order.log" 2>&1 ||
        ! cmake --build "$work/build-$order" >>"$work/cmake-$order.log" 2>&1; then
        fail "the library with the $order list did not build"
        tail -20 "$work/cmake-$order.log"
        continue
    fi
    lib="$work/build-$order/liblib.so"
    first=$(address "$lib" zel_first)
    last=$(address "$lib" zel_last)
    if [[ -z "$first" || -z "$last" ]]; then
        fail "the functions are missing from the $order build"
        continue
    fi
    if [[ $order == order ]]; then
        ((16#$last < 16#$first)) || fail "the listed function does not come first ($last, $first)"
        readelf -SW "$lib" | grep -q '\.text\.zel_startup' || fail "no start-up section"
    else
        ((16#$first < 16#$last)) || fail "without a list the source order changed ($first, $last)"
    fi
done

# 3. A changed list relinks the library with the new order.
printf 'zel_middle\n' >"$work/order"
if cmake --build "$work/build-order" >>"$work/cmake-order.log" 2>&1; then
    lib="$work/build-order/liblib.so"
    middle=$(address "$lib" zel_middle)
    first=$(address "$lib" zel_first)
    last=$(address "$lib" zel_last)
    ((16#$middle < 16#$first && 16#$middle < 16#$last)) ||
        fail "the changed list did not reach the library ($middle, $first, $last)"
else
    fail "the library did not build again after its list changed"
fi

finish
