#!/usr/bin/env bash
# Runs the wake lock checks under Wine for ctest; exits 77 (skipped) when
# MinGW-w64 or Wine is missing.
set -uo pipefail
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all LC_ALL=C.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
[ -x "${ZEL_WINE:-}" ] || { echo "SKIP: Wine is not installed"; exit 77; }
[ -f "${ZEL_CHECKS_EXE:-}" ] || { echo "SKIP: MinGW-w64 is not installed"; exit 77; }
exec "$ZEL_WINE" "$ZEL_CHECKS_EXE"
