#!/usr/bin/env bash
# The package's control data, the files it installs and their metadata, as a user's system and a
# software centre read them. Every failed check is reported; the status is 1 if any failed.
# Usage: contents.sh DEB SOURCE_DIR HOMEPAGE CONTENT_SOURCES WORK_DIR
set -uo pipefail
deb=$1
src=$(realpath "$2")
home=$3
content_src=$(realpath -m "$4")
work=$5
id=app.ostrane.BibleApp
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for tool in dpkg-deb readelf ldd dpkg-query node desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (deps/debian-packages.txt lists its package)"; exit 1; }
done
[ -f "$deb" ] || { echo "FAIL: no package at $deb: ./dev test makes it (cmake --preset release && cmake --build --preset release && (cd build/release && cpack -G DEB))"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
root="$work/root"
dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb cannot unpack $deb"; exit 1; }
field() { dpkg-deb -f "$deb" "$1"; }
version=$(node -p "require(process.argv[1]).version" "$src/package.json")

# --- Control data ---
[ "$(field Package)" = ostrane-bible-app ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', package.json says $version"
[[ "$(field Maintainer)" =~ ^[^\<\>]+\ \<[^@\ \<\>]+@[^@\ \<\>]+\>$ ]] || fail "Maintainer has no address: '$(field Maintainer)'"
[ "$(field Section)" = text ] || fail "Section is '$(field Section)'"
[ "$(field Homepage)" = "$home" ] || fail "Homepage is '$(field Homepage)', the opener's home address is $home"
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "the description has no extended part"
grep -q '&[a-z]*;' <<<"$description" && fail "the description holds an escaped character: $description"

# Every library the program links comes from a package the control file depends on.
bin="$root/usr/lib/ostrane-bible-app/ostrane"
depends=" $(field Depends | sed -E 's/\([^)]*\)//g; s/[|,]/ /g') "
ldd_out=$(ldd "$bin")
for soname in $(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }' <<<"$ldd_out")
  [ -n "$path" ] || { fail "ldd does not resolve $soname"; continue; }
  owner=""
  for p in "$path" "$(realpath "$path")" "${path#/usr}" "/usr$path"; do
    owner=$(dpkg-query -S "$p" 2>/dev/null | head -1 | sed 's/:.*//') && [ -n "$owner" ] && break
  done
  [ -n "$owner" ] || { fail "no Debian package owns $path"; continue; }
  [[ "$depends" == *" $owner "* ]] || fail "$soname comes from $owner, which Depends does not name: $(field Depends)"
done

# --- Files ---
for f in usr/bin/ostrane-bible-app usr/lib/ostrane-bible-app/content/bsb.sqlite usr/share/applications/$id.desktop \
  usr/share/metainfo/$id.metainfo.xml usr/share/doc/ostrane-bible-app/copyright usr/share/doc/ostrane-bible-app/changelog.gz \
  usr/share/icons/hicolor/scalable/apps/$id.svg; do
  [ -e "$root/$f" ] || fail "not in the package: $f"
done
[ "$(readlink "$root/usr/bin/ostrane-bible-app")" = ../lib/ostrane-bible-app/ostrane ] || fail "usr/bin/ostrane-bible-app does not lead to the program"
[ -e "$root/usr/share/doc/ostrane-bible-app/LICENSE" ] && fail "the licence is installed beside the copyright file that holds it"
cmp -s "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" "$src/icons/brand-mark.svg" || fail "the scalable icon is not the brand mark"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16 24 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png"
  if [ ! -f "$png" ]; then fail "no ${size}px icon"; continue; fi
  [ "$(png_size "$png")" = "${size}x$size" ] || fail "the ${size}px icon is $(png_size "$png")"
done

# The program: stripped, no run path, and nothing installed names the folders it was built in.
readelf -S --wide "$bin" | grep -qE '\.(symtab|debug_)' && fail "the program is not stripped"
readelf -d "$bin" | grep -qE '\((RPATH|RUNPATH)\)' && fail "the program has a run path: $(readelf -d "$bin" | grep -E 'RPATH|RUNPATH')"
for dir in "$src" "$(dirname "$(realpath "$deb")")" "$content_src"; do
  named=$(grep -rlF -- "$dir" "$root")
  [ -z "$named" ] && continue
  fail "installed files name $dir: $named"
done

# --- Change log, desktop entry, AppStream ---
log=$(gzip -dc "$root/usr/share/doc/ostrane-bible-app/changelog.gz")
[[ "$(head -1 <<<"$log")" == "ostrane-bible-app ($version) "* ]] || fail "the change log's entry is not $version: $(head -1 <<<"$log")"
grep -qF -- " -- $(field Maintainer)  " <<<"$log" || fail "the change log is not signed by the maintainer"

entry="$root/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the desktop entry"
grep -qx 'Exec=ostrane-bible-app' "$entry" || fail "the desktop entry starts something else"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"

meta="$root/usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$meta" || fail "appstreamcli rejects the metainfo"
grep -qF "<id>$id</id>" "$meta" || fail "the metainfo's id is not $id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" || fail "the metainfo does not launch the desktop entry"
grep -qF "<release version=\"$version\"" "$meta" || fail "the metainfo's release is not $version"
shot=$(png_size "$src/docs/reader.png")
grep -qF "width=\"${shot%x*}\" height=\"${shot#*x}\"" "$meta" || fail "the metainfo's screenshot is not docs/reader.png ($shot)"

[ $failed -eq 0 ] || exit 1
echo "the package's control data, files and metadata are in order"
