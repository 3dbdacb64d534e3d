#!/bin/sh
# Builds the Debian package, unpacks it into a temporary root made read-only
# (a read-only bind mount, so that not even root can write there; plain
# permissions where mounting is not allowed), and runs the installed programs
# from it with a fresh home folder. Then lintian must report no errors.
set -eu
build=$(cd "$1" && pwd)
work=$(mktemp -d)
root="$work/root"
mounted=""
cleanup() {
    [ -n "$mounted" ] && umount "$root" 2>/dev/null || true
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cd "$build"
rm -f kelvra_*.deb
cpack -G DEB >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls kelvra_*.deb)
echo "package: $deb"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kelvra usr/bin/kelvra-cli usr/bin/kelvra-sim usr/share/kelvra/Data \
         "usr/share/kelvra/触摸调试手册.pdf" usr/share/applications/kelvra.desktop \
         usr/share/icons/hicolor/256x256/apps/kelvra.png usr/lib/udev/rules.d/70-kelvra-adapter.rules \
         usr/share/man/man1/kelvra-cli.1.gz usr/share/doc/kelvra/copyright usr/share/doc/kelvra/changelog.Debian.gz; do
    [ -e "$root/$f" ] || { echo "missing from the package: $f"; exit 1; }
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || { echo "the package does not depend on Qt"; exit 1; }

if mount --bind "$root" "$root" 2>/dev/null && mount -o remount,bind,ro "$root" 2>/dev/null; then
    mounted=yes
else
    [ -n "$(findmnt -n "$root" 2>/dev/null)" ] && umount "$root"
    chmod -R a-w "$root"
fi
readonly_tree=yes
if touch "$root/usr/share/kelvra/probe" 2>/dev/null; then
    echo "note: the unpacked tree is writable here (root without mount rights)"
    rm -f "$root/usr/share/kelvra/probe"
    readonly_tree=no
fi

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
cd "$work"
"$root/usr/bin/kelvra" --version >"$work/version.txt"
grep -q '^kelvra [0-9]' "$work/version.txt"
grep -q 'GPL-3.0-or-later' "$work/version.txt" || { echo "kelvra --version does not name its licence"; exit 1; }
grep -q '^License: GPL-3.0+' "$root/usr/share/doc/kelvra/copyright" || { echo "the copyright file does not give the GPL"; exit 1; }
grep -q 'QCustomPlot' "$root/usr/share/doc/kelvra/copyright" || { echo "the copyright file does not list the libraries"; exit 1; }
"$root/usr/bin/kelvra-cli" chips | grep -q QZK2316
"$root/usr/bin/kelvra-cli" lint >"$work/lint.log" 2>&1 || { cat "$work/lint.log"; exit 1; }
# The window for a moment, offscreen: still running after 4 s means it started;
# asked to end (as at a logout) it closes as through its close box, keeping the
# bench in the user's folders and writing nothing beside the program.
touch "$work/before"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/kelvra" >"$work/window.log" 2>&1 &
pid=$!
sleep 4
kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; echo "kelvra ended early"; cat "$work/window.log"; exit 1; }
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { echo "kelvra ended with $status when asked to close"; cat "$work/window.log"; exit 1; }
[ -f "$XDG_CONFIG_HOME/Kelvra/bench.ini" ] || { echo "the bench was not kept in the user's folder"; exit 1; }
[ -f "$XDG_CONFIG_HOME/Kelvra/LastSelChip.TXT" ] || { echo "the last chip was not kept in the user's folder"; exit 1; }
if [ "$readonly_tree" = yes ]; then
    written=$(find "$root" -newer "$work/before" ! -type d)
    [ -z "$written" ] || { echo "written beside the program: $written"; exit 1; }
fi

if command -v lintian >/dev/null; then
    lintian --fail-on error --suppress-tags-from-file /dev/null "$build/$deb" || exit 1
fi
echo "package ok"
