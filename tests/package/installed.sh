# Sourced by the scripts that start the installed program, once they have set `deb`, `work` and
# `tools` (the commands they need besides dpkg-deb). Without a display there is nothing to run
# and the script passes; otherwise the package is unpacked into $root, as dpkg would install it,
# beside an empty $work/xdg for the program's data folder.
title='Ostrane Bible App'
fail() { echo "FAIL: $*"; [ -s "${work}/err" ] && { echo "--- standard error:"; tail -n 40 "$work/err"; }; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  [ "${OSTRANE_REQUIRE_DISPLAY:-0}" = 1 ] && fail "promised a display, but DISPLAY is not set"
  echo "no display"
  exit 0
fi
for tool in dpkg-deb "${tools[@]}"; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (deps/debian-packages.txt lists its package)"
done
# The X server answers before the program starts: on a loaded machine the program twice found no
# display and ended at once, which says nothing about the program.
for _ in $(seq 1 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null 2>&1 || fail "the X server at $DISPLAY does not answer"
[ -f "$deb" ] || fail "no package at $deb: ./dev test makes it (cmake --preset release && cmake --build --preset release && (cd build/release && cpack -G DEB))"
rm -rf "$work"
mkdir -p "$work/xdg"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack $deb"
