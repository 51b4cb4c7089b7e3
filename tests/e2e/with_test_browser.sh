#!/usr/bin/env bash
# Runs a test command in a desktop of its own whose default handler for "http"
# and "https" is the test browser, so that a test which opens the browser gets
# the test browser whether or not the machine has a web browser registered.
#
# The system URL opener asks the desktop's default handler first (mimeapps.list
# and desktop entries in the XDG folders) and reads BROWSER only when none is
# registered: the handler is registered in throw-away XDG_CONFIG_HOME and
# XDG_DATA_HOME folders, which come before the system's, and BROWSER names the
# same program for a machine without the opener. The desktop is the generic
# one, so no desktop-specific opener is asked instead.
#
# usage: with_test_browser.sh --browser <program> [--system-default <recorder>] -- <command...>
#
# --system-default registers a stand-in "system" browser in a throw-away
# XDG_DATA_DIRS folder, as a desktop with a browser installed has one: the
# recorder is started with a file to append to, and the run fails if it was
# started at all.
set -u

browser=""
recorder=""
while [ $# -gt 0 ]; do
    case "$1" in
    --browser) browser=$2; shift 2 ;;
    --system-default) recorder=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "with_test_browser.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
if [ -z "$browser" ] || [ $# -eq 0 ]; then
    echo "usage: with_test_browser.sh --browser <program> [--system-default <recorder>] -- <command...>" >&2
    exit 2
fi
# A desktop entry's Exec line splits at blanks.
case "$browser$recorder" in
*[[:space:]]*) echo "with_test_browser.sh: the build folder must not contain blanks" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# entry <file> <name> <exec line>
entry() {
    cat >"$1" <<ENTRY
[Desktop Entry]
Type=Application
Name=$2
Exec=$3 %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;
ENTRY
}
# defaults <mimeapps.list file> <desktop entry name>
defaults() {
    printf '[Default Applications]\nx-scheme-handler/http=%s\nx-scheme-handler/https=%s\n' \
        "$2" "$2" >"$1"
}

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
entry "$XDG_DATA_HOME/applications/zel-test-browser.desktop" "Test browser" "$browser"
defaults "$XDG_CONFIG_HOME/mimeapps.list" zel-test-browser.desktop
export BROWSER="$browser"

started="$work/system-browser-started"
if [ -n "$recorder" ]; then
    system="$work/system"
    mkdir -p "$system/applications"
    entry "$system/applications/zel-system-browser.desktop" "System browser" \
        "$recorder $started"
    defaults "$system/applications/mimeapps.list" zel-system-browser.desktop
    printf '[Default Applications]\nx-scheme-handler/https=zel-system-browser.desktop\n' \
        >"$system/applications/defaults.list"
    export XDG_DATA_DIRS="$system:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
fi

export XDG_CURRENT_DESKTOP=X-Generic
unset DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID \
    MATE_DESKTOP_SESSION_ID LXQT_SESSION_CONFIG XDG_MENU_PREFIX DESKTOP

# A test stopped for its time-out is stopped with everything it started.
child=0
trap '[ "$child" -ne 0 ] && kill -TERM "$child" 2>/dev/null' TERM INT
"$@" &
child=$!
wait "$child"
rc=$?
if [ $rc -gt 128 ] && kill -0 "$child" 2>/dev/null; then
    wait "$child"
    rc=$?
fi
if [ -e "$started" ]; then
    echo "with_test_browser.sh: the machine's default browser was started with:" >&2
    cat "$started" >&2
    exit 1
fi
exit $rc
