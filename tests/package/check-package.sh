#!/usr/bin/env bash
# check-package.sh BUILD VERSION: makes the Debian package from the built tree and checks what it
# holds, that apt would install it here, that the program starts from where it unpacks with a
# fresh home and makes its shop there, and that desktop-file-validate and lintian find no error.
set -euo pipefail
build=$1
version=$2
work="$(mktemp -d /tmp/carwash-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  fail "cpack did not make the package"
}
deb="$work/out/carwash_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$work/out")"

# ---- the control fields
dpkg-deb --info "$deb" >"$work/info" || fail "dpkg-deb --info"
field() { sed -n "s/^ $1: //p" "$work/info"; }
[ "$(field Package)" = carwash ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
# Package names alone, one a line, from a relation field.
names() { field "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' || true; }
names Depends >"$work/depends"
for need in libc6 libqt6core6 libqt6widgets6 libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 libpq5 libxlsxwriter4 \
  libsodium23 libfreexl1 libqt6charts6 libqt6printsupport6 libsqlite3-0 fonts-noto-cjk; do
  grep -qx -- "$need" "$work/depends" || fail "Depends lacks $need: $(field Depends)"
done
# What a desk must never get: build tools, headers, the database server, ImageMagick.
{ names Depends; names Recommends; names Pre-Depends; } >"$work/relations"
bad="$(grep -E -- '-dev$|^(gcc|g\+\+|cpp|clang|cmake|ninja-build|make|ccache|build-essential|dpkg-dev|pkg-config)(-[0-9]+)?$|^imagemagick|^libmagick|^postgresql(-[0-9]+)?$|^postgresql-contrib' "$work/relations" || true)"
[ -z "$bad" ] || fail "needless relations: $bad"

# ---- the files
dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents" || fail "dpkg-deb --contents"
expected=(/usr/bin/carwash /usr/bin/carwash-initdb /usr/bin/SendMSG
  /usr/share/applications/carwash.desktop
  /usr/share/icons/hicolor/scalable/apps/carwash.svg
  /usr/share/man/man1/carwash-initdb.1.gz
  /usr/lib/systemd/user/carwash-sendmsg@.service
  /usr/lib/carwash/carwash_xlsx.so /usr/lib/carwash/carwash_charts.so /usr/lib/carwash/carwash_print.so
  /usr/share/doc/carwash/copyright /usr/share/doc/carwash/changelog.gz)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/carwash.png")
done
for path in "${expected[@]}"; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
outside="$(grep -v '^/usr/' "$work/contents" | grep -v '^/$' || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
grep -qx -- '-rwxr-xr-x' <(dpkg-deb --contents "$deb" | awk '$6 == "./usr/bin/carwash" { print $1 }') \
  || fail "/usr/bin/carwash is not executable by all"

# ---- apt would install it here
apt-get install --simulate "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get install --simulate did not resolve"
}
grep -q '^Inst carwash ' "$work/apt.log" || fail "apt-get would not install carwash: $(cat "$work/apt.log")"

# ---- unpacked, it runs from there
root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in bin/carwash bin/carwash-initdb bin/SendMSG lib/carwash/carwash_xlsx.so lib/carwash/carwash_charts.so \
  lib/carwash/carwash_print.so; do
  if ldd "$root/usr/$program" | grep -q 'not found'; then
    fail "$program misses libraries: $(ldd "$root/usr/$program" | grep 'not found')"
  fi
done
# The login does not wait for the libraries it does not use and what they bring: opened at their
# first use, Qt Charts and Qt Print Support with the program's own modules.
loaded="$(readelf -d "$root/usr/bin/carwash" | grep -oE 'NEEDED.*\[(libpq|libxlsxwriter|libQt6Charts|libQt6PrintSupport|libQt6OpenGL|libsodium|libfreexl)[^]]*' || true)"
[ -z "$loaded" ] || fail "carwash loads at start: $loaded"
# Each module exports its entry point alone.
for module in xlsx:carwash_open_xlsx charts:carwash_bar_charts print:carwash_receipt_print; do
  exported="$(nm -D --defined-only "$root/usr/lib/carwash/carwash_${module%%:*}.so" | awk '$2 == "T" { print $3 }')"
  [ "$exported" = "${module#*:}" ] || fail "carwash_${module%%:*}.so exports: $exported"
done
desktop="$root/usr/share/applications/carwash.desktop"
grep -qx 'Name=洗车会员计次系统' "$desktop" || fail "the menu entry's name"
grep -qx 'Categories=Office;' "$desktop" || fail "the menu entry's category"
grep -qx 'Exec=carwash' "$desktop" || fail "the menu entry's command"
grep -qx 'ExecStart=/usr/bin/SendMSG' "$root/usr/lib/systemd/user/carwash-sendmsg@.service" || fail "the unit's sender"
for size in 16 48 256; do
  file "$root/usr/share/icons/hicolor/${size}x${size}/apps/carwash.png" | grep -q "PNG image data, $size x $size," \
    || fail "the ${size}x${size} icon is not that size"
done

home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
start() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
    timeout 120 "$root/usr/bin/carwash" --check-install "$@"
}
shop="$home/data/carwash"
want="$(printf '登录窗口：系统登陆\n数据目录：%s' "$shop")"
got="$(start 2>"$work/start.err")" || fail "the first start failed ($?): $got $(cat "$work/start.err")"
[ "$got" = "$want" ] || fail "the first start printed: $got"
[ "$(stat -c %a "$shop")" = 700 ] || fail "the shop folder is $(stat -c %a "$shop"), not 700"
[ "$(stat -c %a "$shop/Database/data.mdb")" = 600 ] || fail "the database is $(stat -c %a "$shop/Database/data.mdb")"
admin="$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("select count(*) from userk where username=?", ("管理员",)).fetchone()[0])' "$shop/Database/data.mdb")"
[ "$admin" = 1 ] || fail "the new database holds $admin administrators"
# Started again, it finds the same shop and leaves its database as it is.
before="$(stat -c %i "$shop/Database/data.mdb")"
got="$(start 2>"$work/start.err")" || fail "the second start failed: $(cat "$work/start.err")"
[ "$got" = "$want" ] || fail "the second start printed: $got"
[ "$(stat -c %i "$shop/Database/data.mdb")" = "$before" ] || fail "the second start made a new database"

# What an upgrade meets: a database from before the program's own tables, with a member in it.
# The new program keeps the member and adds its tables.
sql() { python3 -c 'import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute(sys.argv[2]).fetchall()
db.commit()
print("\n".join(str(r[0]) for r in rows))' "$shop/Database/data.mdb" "$1"; }
own="'xtsz', 'czrz', 'hyxfcx', 'hybk', 'czbs'"
for table in xtsz czrz hyxfcx hybk czbs; do sql "drop table $table" >/dev/null; done
sql "insert into hyda(hykh, xm) values ('A001', '张三')" >/dev/null
[ "$(sql "select count(*) from sqlite_master where type='table' and name in ($own)")" = 0 ] || fail "the older database"
got="$(start 2>"$work/start.err")" || fail "the start on an older database failed: $(cat "$work/start.err")"
[ "$(sql "select count(*) from sqlite_master where type='table' and name in ($own)")" = 5 ] \
  || fail "the older database did not get the program's tables"
[ "$(sql "select xm from hyda where hykh='A001'")" = 张三 ] || fail "the older database lost its member"

# A desk of a server shop: its folder holds server.conf alone, and gets no data file.
if [ "${CARWASH_TEST_ENGINE:-}" = server ]; then
  : "${CARWASH_TEST_PG:?names the test cluster}"
  db="carwash_package_$$"
  psql "$CARWASH_TEST_PG dbname=postgres" -qc "create database $db encoding 'UTF8' template template0" \
    || fail "no database on the test cluster"
  trap 'psql "$CARWASH_TEST_PG dbname=postgres" -qc "drop database if exists $db" >/dev/null 2>&1; rm -rf "$work"' EXIT
  desk="$work/desk"
  "$root/usr/bin/carwash-initdb" --server "$CARWASH_TEST_PG dbname=$db" "$desk" >"$work/initdb.log" 2>&1 \
    || fail "carwash-initdb --server: $(cat "$work/initdb.log")"
  got="$(start --shop "$desk" 2>"$work/start.err")" || fail "the desk's start failed: $got $(cat "$work/start.err")"
  [ "$got" = "$(printf '登录窗口：系统登陆\n数据目录：%s' "$desk")" ] || fail "the desk's start printed: $got"
  [ ! -e "$desk/Database/data.mdb" ] || fail "the desk of a server shop got a data file"
  # The folder given is the one remembered for the next start.
  got="$(start 2>"$work/start.err")" || fail "the start after the desk's failed: $(cat "$work/start.err")"
  [ "$got" = "$(printf '登录窗口：系统登陆\n数据目录：%s' "$desk")" ] || fail "the start after the desk's printed: $got"
fi

# ---- the desktop's and Debian's own checks
desktop-file-validate "$desktop" || fail "desktop-file-validate"
lintian_args=(--fail-on error)
[ "$(id -u)" -ne 0 ] || lintian_args+=(--allow-root)
lintian "${lintian_args[@]}" "$deb" || fail "lintian found errors"
echo "carwash_${version}_amd64.deb: all checks passed"
