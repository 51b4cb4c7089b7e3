#!/usr/bin/env bash
# The desktop that with_test_browser.sh makes, asked through the system URL
# opener as Qt asks it under X11: the address goes to the test browser, and
# the stand-in registered as the machine's default browser is not started.
# A control run registers only the stand-in and checks that the opener then
# does start it, so the first check could fail.
set -u
wrapper=$1
browser=$2
recorder=$3
if ! command -v xdg-open >/dev/null 2>&1; then
    echo "xdg-open is not installed: Qt falls back to BROWSER, nothing to check"
    exit 77
fi
# shellcheck source=/dev/null
source "$(dirname "$0")/../scripts/test_lib.sh"

# A display name is all the opener looks at; no X server is needed. Port 9 is
# closed, so the test browser gives up at once after noting the address.
export DISPLAY=:98
url="http://127.0.0.1:9/zel-registration-probe"
export ZEL_TEST_BROWSER_LOG="$work/browser.log"

bash "$wrapper" --browser "$browser" --system-default "$recorder" -- xdg-open "$url" \
    >"$work/run.log" 2>&1
rc=$?
grep -q "the machine's default browser was started" "$work/run.log" &&
    fail "the stand-in default browser was started: $(cat "$work/run.log")"
grep -qx "open /zel-registration-probe" "$work/browser.log" 2>/dev/null ||
    fail "the test browser was not started (opener exit $rc): $(cat "$work/run.log")"

# The control: the same stand-in, and no registration of the test browser.
control="$work/control"
mkdir -p "$control/config" "$control/data/applications" "$control/system/applications"
cat >"$control/system/applications/zel-system-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=System browser
Exec=$recorder $control/started %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
ENTRY
printf '[Default Applications]\nx-scheme-handler/http=zel-system-browser.desktop\n' \
    >"$control/system/applications/mimeapps.list"
env XDG_CONFIG_HOME="$control/config" XDG_DATA_HOME="$control/data" \
    XDG_DATA_DIRS="$control/system:/usr/local/share:/usr/share" XDG_CURRENT_DESKTOP=X-Generic \
    BROWSER="$browser" xdg-open "$url" >/dev/null 2>&1
grep -q "$url" "$control/started" 2>/dev/null ||
    fail "the control's stand-in was not started: the check above proves nothing"

finish
