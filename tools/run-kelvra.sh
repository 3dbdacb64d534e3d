#!/bin/sh
# Starts Kelvra, or explains how when there is no display to show it on.
set -eu
exe="$1"
shift
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Kelvra needs a display, and none was found (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "Run 'make run' from a desktop session, or under a virtual display:" >&2
    echo "    xvfb-run -a make run    (or: xvfb-run -a make demo)" >&2
    exit 2
fi
exec "$exe" "$@"
