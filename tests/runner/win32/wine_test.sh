#!/usr/bin/env bash
# Runs the Win32 platform checks under Wine for ctest.
# usage: wine_test.sh setup | cleanup | checks | args | theme | dpi | version
# Environment: ZEL_WINE (the loader), ZEL_WINESERVER, ZEL_CHECKS_EXE, WINEPREFIX.
# Exits 77 (skipped) when MinGW-w64 or Wine is not installed.
set -uo pipefail

step="${1:?step}"
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all LC_ALL=C.UTF-8
# No runtime installers: the prefix is made offline.
export WINEDLLOVERRIDES="mscoree,mshtml="

skip() {
    echo "SKIP: $*"
    exit 77
}

case "$step" in
cleanup)
    if [ -x "${ZEL_WINESERVER:-}" ] && [ -d "$WINEPREFIX" ]; then
        "$ZEL_WINESERVER" -k 2>/dev/null
        "$ZEL_WINESERVER" -w 2>/dev/null
    fi
    rm -rf "$WINEPREFIX"
    exit 0
    ;;
esac

[ -x "${ZEL_WINE:-}" ] || skip "Wine is not installed (the wine64 package)"
[ -f "${ZEL_CHECKS_EXE:-}" ] || skip "MinGW-w64 is not installed (g++-mingw-w64-x86-64): no Windows test program"

wine() { "$ZEL_WINE" "$@"; }
reg() { wine reg "$@" >/dev/null; }
checks() { wine "$ZEL_CHECKS_EXE" "$@"; }

failed=0
expect() { # <description> <command...>
    local what="$1"
    shift
    if ! "$@"; then
        echo "FAIL: $what"
        failed=1
    fi
}

personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
desktop='HKCU\Control Panel\Desktop'

case "$step" in
setup)
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    wine wineboot --init >/dev/null 2>&1 || { echo "FAIL: the Wine prefix cannot be created"; exit 1; }
    echo "Wine prefix ready in $WINEPREFIX"
    ;;
checks)
    checks
    failed=$?
    ;;
args)
    # Quoted blank, backslashes, a quote, characters outside the BMP, an empty argument.
    checks args one "two words" 'back\slash\' 'say "hi"' '😀 ü' ''
    failed=$?
    ;;
theme)
    wine reg delete "$personalize" /v AppsUseLightTheme /f >/dev/null 2>&1
    expect "no value leaves the title bar alone" checks theme unchanged
    reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 0 /f
    expect "0 is dark" checks theme dark
    reg add "$personalize" /v AppsUseLightTheme /t REG_DWORD /d 1 /f
    expect "1 is light" checks theme light
    reg add "$personalize" /v AppsUseLightTheme /t REG_SZ /d 0 /f
    expect "a text value is the wrong type" checks theme unchanged
    reg add "$personalize" /v AppsUseLightTheme /t REG_QWORD /d 0 /f
    expect "a 64-bit value is the wrong type" checks theme unchanged
    wine reg delete "$personalize" /v AppsUseLightTheme /f >/dev/null 2>&1
    ;;
dpi)
    reg add "$desktop" /v LogPixels /t REG_DWORD /d 96 /f
    expect "96 DPI keeps the logical rectangle" checks dpi 10 10 1280 720
    reg add "$desktop" /v LogPixels /t REG_DWORD /d 144 /f
    expect "144 DPI scales by 1.5" checks dpi 15 15 1920 1080
    reg add "$desktop" /v LogPixels /t REG_DWORD /d 96 /f
    ;;
version)
    for row in "win10:Windows 10+" "win81:Windows 8" "win8:Windows 8" "win7:Windows 7" "vista:Windows "; do
        reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "${row%%:*}" /f
        expect "Wine as ${row%%:*}" checks version "${row#*:}"
    done
    wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1
    ;;
*)
    echo "unknown step $step"
    exit 2
    ;;
esac
exit "$failed"
