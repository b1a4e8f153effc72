#!/bin/bash
# Builds the Debian package from a build folder, unpacks it into a throwaway
# root and checks it the way a user meets it: the installed programs run, find
# their shipped data through the installed layout, keep their data out of
# /usr, and lintian, systemd and man accept what was installed.
#   package-test.sh BUILD_DIR SOURCE_DIR VERSION
set -u
build=$1
src=$2
version=$3

tmp=$(mktemp -d)
vigilo_pid=""
cleanup() {
    [ -n "$vigilo_pid" ] && kill -KILL "$vigilo_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# The file's text, for the log of a failed step.
show() { sed 's/^/    /' "$1" >&2; }

# --- The package -----------------------------------------------------------
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
    show "$tmp/cpack.log"
    echo "FAIL: cpack" >&2
    exit 1
fi
deb=$(ls "$tmp"/out/*.deb 2>/dev/null | head -n 1)
[ -f "$deb" ] || { echo "FAIL: cpack made no .deb" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = vigilo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
# Library dependencies come from dpkg-shlibdeps: FFmpeg's among them.
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in
*libavcodec*libc6* | *libc6*libavcodec*) ;;
*) fail "dependencies not found by dpkg-shlibdeps: '$depends'" ;;
esac

root="$tmp/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x" >&2; exit 1; }

for f in usr/bin/vigilo usr/bin/vigilo-config; do
    [ -x "$root/$f" ] || fail "$f is not installed"
done
for f in usr/share/applications/vigilo.desktop usr/share/metainfo/invalid.vigilo.Vigilo.metainfo.xml \
    usr/lib/systemd/system/vigilo.service usr/lib/systemd/user/vigilo.service \
    usr/lib/systemd/system/vigilo@.service \
    usr/share/man/man1/vigilo.1.gz usr/share/man/man1/vigilo-config.1.gz \
    usr/share/doc/vigilo/copyright usr/share/doc/vigilo/changelog.gz; do
    [ -f "$root/$f" ] || fail "$f is not installed"
done
if [ -f "$src/sysdata/icons/vigilo.svg" ]; then
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/vigilo.svg" ] || fail "the icon is not installed"
fi
# The whole shipped data tree, without its build scripts.
(cd "$src/sysdata" && find . -type f ! -name '*.py' ! -name '*.sh' ! -name CMakeLists.txt | sort) >"$tmp/want"
(cd "$root/usr/share/vigilo/sysdata" && find . -type f | sort) >"$tmp/have"
diff -u "$tmp/want" "$tmp/have" >"$tmp/diff" || { show "$tmp/diff"; fail "shipped data differs"; }
grep -q "^ExecStart=/usr/bin/vigilo " "$root/usr/lib/systemd/system/vigilo.service" ||
    fail "the service does not start /usr/bin/vigilo"

# --- The installed programs --------------------------------------------------
# A clean environment of a user with no settings: no display, and the lock
# file away from any other Vigilo on this machine.
home="$tmp/home"
mkdir -p "$home" "$tmp/run"
chmod 700 "$tmp/run"
run() {
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$tmp/run" LANG=C.UTF-8 "$@"
}

out=$(run "$root/usr/bin/vigilo" --version 2>&1)
[ "$out" = "vigilo $version" ] || fail "vigilo --version printed '$out'"

config="$tmp/config/SysData.dat"
mkdir -p "$tmp/config"
run "$root/usr/bin/vigilo-config" default "$config" >"$tmp/default.log" 2>&1 ||
    { show "$tmp/default.log"; fail "vigilo-config default"; }
[ -s "$config" ] || fail "vigilo-config default wrote no file"
run "$root/usr/bin/vigilo-config" dump "$config" >"$tmp/dump.json" 2>"$tmp/dump.log" ||
    { show "$tmp/dump.log"; fail "vigilo-config dump"; }
head -c 1 "$tmp/dump.json" | grep -q '{' || fail "vigilo-config dump printed no JSON"

# Starts the installed vigilo with HOME and ARGS in a clean environment,
# waits (at most 30 s) until the test CONDITION holds or the program ends,
# then ends it with SIGTERM; returns its exit status. `exec`: the signal must
# reach the program, not a shell around it.
#   run_installed LOG HOME CONDITION ARGS...
run_installed() {
    local log=$1 home_dir=$2 condition=$3
    shift 3
    (exec env -i PATH=/usr/bin:/bin HOME="$home_dir" XDG_RUNTIME_DIR="$tmp/run" LANG=C.UTF-8 \
        "$root/usr/bin/vigilo" "$@" >"$log" 2>&1) &
    vigilo_pid=$!
    for _ in $(seq 300); do
        eval "$condition" && break
        kill -0 "$vigilo_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$vigilo_pid" 2>/dev/null
    wait "$vigilo_pid"
    local status=$?
    vigilo_pid=""
    return $status
}

# A headless start with no folder given: the installed copy keeps its data in
# ~/.local/share/vigilo (its own folder is writable here, as /usr/bin is for
# root) and copies the shipped data from ../share/vigilo/sysdata. A file only
# the installed tree holds tells that copy apart from the source tree's.
marker="installed-layout-check.htm"
echo "<html></html>" >"$root/usr/share/vigilo/sysdata/$marker"
folder="$home/.local/share/vigilo"
run_installed "$tmp/vigilo.log" "$home" '[ -f "$folder/sysdata/$marker" ]' --headless --demo --quiet
status=$?
[ -f "$folder/sysdata/$marker" ] || fail "the installed program did not copy its shipped data"
[ -f "$folder/sysdata/camera1-1.htm" ] || fail "no page template in the program folder"
[ "$status" -eq 0 ] || { show "$tmp/vigilo.log"; fail "vigilo ended with $status after SIGTERM"; }
grep -q "program folder $folder\$" "$tmp/vigilo.log" ||
    { show "$tmp/vigilo.log"; fail "vigilo did not report the program folder $folder"; }
[ -f "$folder/SysData.dat" ] || fail "vigilo stored no settings at exit"
ls "$root/usr/bin" | grep -qv '^vigilo\(-config\)\?$' && fail "vigilo wrote into its own folder"

# The service's command line on its first start, with no camera set up: it
# runs, says in its output (the journal) that it has nothing to watch, and
# SIGTERM ends it in order.
service="$tmp/service"
run_installed "$tmp/service.log" "$service" 'grep -q "no camera is set up" "$tmp/service.log"' \
    --headless --alerts --monitor --quiet --program-dir "$service"
status=$?
grep -q "no camera is set up" "$tmp/service.log" ||
    { show "$tmp/service.log"; fail "the service's first start did not say it has no camera"; }
[ "$status" -eq 0 ] || { show "$tmp/service.log"; fail "the service ended with $status after SIGTERM"; }
[ -f "$service/SysData.dat" ] || fail "the service stored no settings at exit"

# --- What the system's tools say --------------------------------------------
if ! desktop-file-validate "$root/usr/share/applications/vigilo.desktop" >"$tmp/desktop.log" 2>&1 ||
    [ -s "$tmp/desktop.log" ]; then
    show "$tmp/desktop.log"
    fail "desktop-file-validate finds fault with the desktop entry"
fi
if ! appstreamcli validate --no-net "$root/usr/share/metainfo/invalid.vigilo.Vigilo.metainfo.xml" \
    >"$tmp/appstream.log" 2>&1; then
    show "$tmp/appstream.log"
    fail "appstreamcli finds fault with the software-centre entry"
fi
if ! lintian --fail-on error --no-tag-display-limit "$deb" >"$tmp/lintian.log" 2>&1; then
    show "$tmp/lintian.log"
    fail "lintian reports errors"
fi

for page in vigilo vigilo-config; do
    gz="$root/usr/share/man/man1/$page.1.gz"
    if ! MANWIDTH=80 man -l --warnings "$gz" 2>"$tmp/man.log" >/dev/null || [ -s "$tmp/man.log" ]; then
        show "$tmp/man.log"
        fail "man warns about $page(1)"
    fi
done

# verify checks that the units' programs and manual pages exist. They are the
# throwaway root's, so it reads copies of the units that point there.
units="$root/usr/lib/systemd"
mkdir -p "$tmp/units/system" "$tmp/units/user"
for kind in system user; do
    sed "s|=/usr/bin/|=$root/usr/bin/|" "$units/$kind/vigilo.service" >"$tmp/units/$kind/vigilo.service"
    scope=""
    [ "$kind" = user ] && scope="--user"
    if ! MANPATH="$root/usr/share/man" XDG_RUNTIME_DIR="$tmp/run" \
        systemd-analyze verify $scope "$tmp/units/$kind/vigilo.service" >"$tmp/verify.log" 2>&1; then
        show "$tmp/verify.log"
        fail "systemd-analyze verify rejects the $kind unit"
    fi
done
# The template, as one of its instances.
sed "s|=/usr/bin/|=$root/usr/bin/|" "$units/system/vigilo@.service" >"$tmp/units/system/vigilo@cams1.service"
if ! MANPATH="$root/usr/share/man" systemd-analyze verify "$tmp/units/system/vigilo@cams1.service" \
    >"$tmp/verify.log" 2>&1; then
    show "$tmp/verify.log"
    fail "systemd-analyze verify rejects an instance of the template unit"
fi
grep -q "^ExecStart=/usr/bin/vigilo .*--program-dir /var/lib/vigilo/%i$" \
    "$units/system/vigilo@.service" || fail "the template does not run on /var/lib/vigilo/%i"
# 49 on this scale is an exposure of 4.9, the top of "OK".
if ! systemd-analyze security --offline=true --threshold=49 \
    "$units/system/vigilo.service" >"$tmp/security.log" 2>&1; then
    show "$tmp/security.log"
    fail "systemd-analyze security rates the service worse than OK"
fi
grep "Overall exposure" "$tmp/security.log"
if ! systemd-analyze security --offline=true --threshold=49 \
    "$tmp/units/system/vigilo@cams1.service" >"$tmp/security.log" 2>&1; then
    show "$tmp/security.log"
    fail "systemd-analyze security rates the template's instance worse than OK"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package $(basename "$deb") passed"
