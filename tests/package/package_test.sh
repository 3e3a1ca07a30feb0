#!/usr/bin/env bash
# The Debian package as a user gets it: built by cpack, unpacked with dpkg -x, its programs run
# with a fresh home folder; the menu entry, the AppStream file and the package itself checked by
# the validators Debian uses.
#
# Usage: package_test.sh BUILD_DIR DATA_DIR VERSION RESTORE_DRIVER
set -euo pipefail
build=$1 data=$2 version=$3 driver=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# --- the package --------------------------------------------------------------------------
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/zy2004_*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version), want $version"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
lintian --fail-on error --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports errors"; }

root=$work/root
dpkg -x "$deb" "$root"
lib=$root/usr/lib/zy2004
desktop-file-validate "$root/usr/share/applications/zy2004.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
for size in 16 24 32 48 64 128 256; do
  [ -s "$root/usr/share/icons/hicolor/${size}x${size}/apps/zy2004.png" ] || fail "no ${size}px icon"
done
zcat "$root/usr/share/man/man1/zytool.1.gz" | grep -q "zy2004 $version" || fail "zytool man page without version"
unit=$root/usr/lib/systemd/user/zytool-serve.service
grep -q '^ExecStart=/usr/bin/zytool serve' "$unit" || fail "no user unit for zytool serve"
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["openapi"].startswith("3.")' \
  "$root/usr/share/doc/zy2004/zytool-openapi.json" || fail "no OpenAPI description of zytool serve"

# --- the programs -------------------------------------------------------------------------
[ "$("$root/usr/bin/zy2004" --version)" = "zy2004 $version" ] || fail "zy2004 --version"
[ "$("$root/usr/bin/zytool" --version)" = "zytool $version" ] || fail "zytool --version"
"$root/usr/bin/zytool" --help | grep -q '^  audit CODE' || fail "zytool --help lists no commands"

# The shipped program obeys no test variable. The runs below need one to log their start and end
# themselves, so in this unpacked copy the test driver (the same program with the restore test
# hook) stands in for it, in the installed place.
! grep -q ZY2004_TEST_RESTORE "$lib/zy2004" || fail "the shipped zy2004 contains the restore test hook"
cp "$driver" "$lib/zy2004"

# Each file's size, time and rights; not the blocks in use ("total"), which a file system still
# writing a copy back (a busy machine) may count differently a moment later.
installed_listing() { (cd "$lib" && ls -lA --time-style=full-iso | grep -v '^total '); }
before=$(installed_listing)

# zytool, first thing after installing: fills the user's folder and answers.
export XDG_DATA_HOME=
export HOME=$work/home-tool
mkdir -p "$HOME"
"$root/usr/bin/zytool" audit 8471301000 >"$work/audit.txt" || fail "zytool audit"
grep -q '8471301000' "$work/audit.txt" || fail "zytool audit printed no report"
[ -s "$HOME/.local/share/zy2004/Ftzy41.zyt" ] || fail "zytool did not fill the user's folder"

# zy2004, offscreen: the first start fills the folder, and the program starts and ends cleanly
# (with no request, the test hook only logs that it started and closes the main window).
export HOME=$work/home
mkdir -p "$HOME"
user=$HOME/.local/share/zy2004
export QT_QPA_PLATFORM=offscreen ZY2004_TEST_RESTORE=$work/no-request
start_program() {
  rm -f "$work/no-request.log"
  timeout 60 "$root/usr/bin/zy2004" || fail "zy2004 ended with status $?"
  grep -q '^started ' "$work/no-request.log" || fail "zy2004 did not start"
}
start_program
for f in Ftzy41.zyt input.xls input.dat output.dat outputE.dat TIPOFDAY.TXT zy.html zy2004.ini; do
  [ -s "$user/$f" ] || fail "the first start left no $f in the user's folder"
done
cmp -s "$lib/Ftzy41.zyt" "$user/Ftzy41.zyt" || fail "the user's database is not the installed one"

# The user's own settings and workbooks, then a package update with a newer database.
printf '[TXTfont]\r\nFontname=user-font\r\nFontsize=15\r\n' >>"$user/zy2004.ini"
printf 'the user edited this' >"$user/input.xls"
printf 'the last batch' >"$user/output.xls"
sleep 1  # a build within the same second would not be newer
"$lib/zytool" build-db "$data" "$lib/Ftzy41.zyt" >/dev/null || fail "building the newer database"
start_program
cmp -s "$lib/Ftzy41.zyt" "$user/Ftzy41.zyt" || fail "the newer installed database was not taken"
grep -q 'text font user-font 15' "$work/no-request.log" || fail "the user's settings were lost: $(cat "$work/no-request.log")"
[ "$(cat "$user/input.xls")" = 'the user edited this' ] || fail "input.xls was replaced"
[ "$(cat "$user/output.xls")" = 'the last batch' ] || fail "output.xls was replaced"

# rezy from the installed folder starts the installed zy2004, which works in the user's folder.
rm -f "$work/no-request.log"
timeout 60 "$lib/rezy" || fail "rezy ended with status $?"
for _ in $(seq 100); do
  grep -qs '^started ' "$work/no-request.log" && break
  sleep 0.2
done
grep -q 'text font user-font 15' "$work/no-request.log" || fail "zy2004 after rezy: $(cat "$work/no-request.log" 2>&1)"

# Nothing was written into the installed folder but the newer database this test put there.
after=$(installed_listing)
diff <(echo "$before" | grep -v Ftzy41.zyt) <(echo "$after" | grep -v Ftzy41.zyt) ||
  fail "the installed folder was written"
echo "package $(basename "$deb"): all checks passed"
