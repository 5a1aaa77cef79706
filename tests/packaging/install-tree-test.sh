#!/bin/sh
# Installs a build into a scratch DESTDIR and checks the tree a unit gets: the program and
# its helper, the nine pictures in the folder the service runs it in, the font links, the
# manual pages, and a service file that systemd accepts.
# install-tree-test.sh BUILD_DIR PREFIX UNIT_DIR FONT_DIR PARATYPE_DIR
set -eu
build=$1 prefix=$2 unit_dir=$3 font_dir=$4 paratype=$5
case $unit_dir in /*) ;; *) unit_dir=$prefix/$unit_dir ;; esac

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
DESTDIR=$tree cmake --install "$build" >/dev/null

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for program in zibyop my_temp; do
    [ -x "$tree$prefix/bin/$program" ] || fail "$prefix/bin/$program missing or not executable"
done
for picture in start start120 statusB status img1 img1b img3 img3b m5a; do
    [ -f "$tree$prefix/share/zibyop/$picture.png" ] || fail "picture $picture.png missing"
done
pictures=$(find "$tree$prefix/share/zibyop" -name '*.png' | wc -l)
[ "$pictures" -eq 9 ] || fail "$pictures pictures instead of 9"
for page in man8/zibyop.8 man1/my_temp.1; do
    [ -f "$tree$prefix/share/man/$page" ] || fail "manual page $page missing"
done

# The links name Debian's faces by their absolute path, which must hold a face on this machine.
for face in PTS55F PTS75F; do
    link=$tree$font_dir/${face}_W.ttf
    if [ ! -L "$link" ]; then
        fail "$font_dir/${face}_W.ttf is not a link"
    elif [ "$(readlink "$link")" != "$paratype/$face.ttf" ]; then
        fail "$font_dir/${face}_W.ttf points at $(readlink "$link")"
    elif [ ! -f "$paratype/$face.ttf" ]; then
        fail "$paratype/$face.ttf is not on this machine (fonts-paratype)"
    fi
done

service=$tree$unit_dir/zibyop.service
if [ ! -f "$service" ]; then
    fail "$unit_dir/zibyop.service missing"
else
    grep -qx "ExecStart=$prefix/bin/zibyop" "$service" || fail "ExecStart is not $prefix/bin/zibyop"
    grep -qx "WorkingDirectory=$prefix/share/zibyop" "$service" ||
        fail "WorkingDirectory is not the pictures folder $prefix/share/zibyop"
    grep -qx "KillSignal=SIGTERM" "$service" || fail "no SIGTERM stop"
    grep -qx "Restart=on-failure" "$service" || fail "no restart when the program dies"
    grep -qx "SyslogIdentifier=zibyop" "$service" || fail "standard error not under the zibyop identifier"
    if command -v systemd-analyze >/dev/null 2>&1; then
        # systemd checks the program path too: a copy that points into the scratch tree.
        sed "s|=$prefix/|=$tree$prefix/|" "$service" >"$tree/zibyop.service"
        systemd-analyze verify --man=no "$tree/zibyop.service" || fail "systemd-analyze verify rejects the service"
    else
        echo "skipped: systemd-analyze verify (no systemd-analyze on this machine)"
    fi
fi

echo "install tree under DESTDIR:"
(cd "$tree" && find . -path ./zibyop.service -prune -o -print | sort)
[ "$failures" -eq 0 ]
