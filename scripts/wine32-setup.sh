#!/usr/bin/env bash
# Sets up 32-bit Wine in a private folder, run by user-mode emulation: this kernel cannot execute 32-bit
# Linux code, and installing wine32 would break /usr/bin/wine. Debian's i386 Wine (at exactly the installed
# wine64 version, so the system's 64-bit wineserver can serve it) and its i386 libraries are unpacked into
# ROOT/sysroot; ROOT/sysroot/usr/lib/wine/wine runs the i386 loader under qemu-i386. Nothing outside ROOT
# changes. Safe to run again: a stamp with the versions makes a repeat a no-op.
# Usage: scripts/wine32-setup.sh            (ROOT: $VELVIN_WINE32_ROOT, default ~/.cache/velvin-wine32)
# Needs wine64 (scripts/setup.sh) and root, for `ldconfig -r`.
set -euo pipefail

# Bump when the layout below changes, so existing roots are redone.
layout=1

if [ "$(id -u)" != 0 ]; then
  echo "wine32-setup: run as root (ldconfig -r chroots into the private root)" >&2
  exit 1
fi
root="${VELVIN_WINE32_ROOT:-${HOME:-/root}/.cache/velvin-wine32}"
mkdir -p "$root"
root="$(realpath "$root")"
sys="$root/sysroot"
loader="$sys/usr/lib/wine/wine"
qemu="$root/bin/qemu-i386"
log="$root/setup.log"

# One setup at a time per root (parallel CI jobs share it).
exec 9>"$root/.lock"
flock 9

# scripts/setup.sh may still be installing wine64: wait while apt or dpkg runs, fail once nothing does.
wine64_ready() {
  [ -x /usr/lib/wine/wine64 ] && [ -x /usr/lib/wine/wineserver64 ] &&
    [ "$(dpkg-query -W -f='${Status}' wine64 2>/dev/null)" = "install ok installed" ]
}
apt_busy() { grep -qxE 'apt-get|apt|dpkg' /proc/[0-9]*/comm 2>/dev/null; }
idle=0
deadline=$((SECONDS + ${VELVIN_WINE32_WAIT:-1200}))
until wine64_ready; do
  if apt_busy; then idle=0; else idle=$((idle + 1)); fi
  # Several idle checks in a row: setup.sh has short gaps between its apt-get runs.
  if ((idle >= 5 || SECONDS > deadline)); then
    echo "wine32-setup: wine64 is not installed; run scripts/setup.sh first" >&2
    exit 1
  fi
  if ((idle == 0 && SECONDS % 60 < 3)); then echo "wine32-setup: waiting for wine64 to be installed..."; fi
  sleep 3
done
wine_version="$(dpkg-query -W -f='${Version}' wine64)"

# The wrapper holds the root's absolute path: a moved root is redone too.
stamp_text() { echo "layout=$layout wine=$wine_version qemu=$1 root=$root"; }
if [ -f "$root/stamp" ] && [ -x "$qemu" ] && [ -x "$loader" ] && [ -x "$loader.real" ]; then
  qemu_version="$("$qemu" --version 2>/dev/null | awk 'NR == 1 {print $3}')" || qemu_version=
  if [ "$(cat "$root/stamp")" = "$(stamp_text "$qemu_version")" ]; then
    echo "wine32-setup: $root is up to date (wine $wine_version, qemu $qemu_version)"
    exit 0
  fi
fi
echo "wine32-setup: setting up 32-bit Wine $wine_version in $root (log: $log)"
rm -f "$root/stamp"
: >"$log"
fail() {
  echo "wine32-setup: $*" >&2
  tail -n 30 "$log" >&2
  exit 1
}

# A private apt: own sources (the system's mirror, plus backports for a fast qemu), lists, cache and an
# empty dpkg status, so every dependency resolves to a download and nothing of the system's apt is touched.
apt_dir="$root/apt"
mkdir -p "$apt_dir"/etc/{sources.list.d,preferences.d,apt.conf.d} "$apt_dir"/state/lists/partial \
  "$apt_dir"/cache/archives/partial "$apt_dir/qemu"
: >"$apt_dir/state/status"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$apt_dir/etc/sources.list" <<EOF
deb [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb [signed-by=$keyring] http://deb.debian.org/debian bookworm-updates main
deb [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
deb [signed-by=$keyring] http://deb.debian.org/debian bookworm-backports main
EOF
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
  -o "Dir::Etc::Preferences=$apt_dir/etc/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_dir/etc/preferences.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::State::status=$apt_dir/state/status"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Architecture=amd64"
  -o "APT::Architectures::=amd64" -o "APT::Architectures::=i386"
  # The private folder may sit in root's home, which apt's download user cannot enter.
  -o "APT::Sandbox::User=$(id -un)"
  -o "APT::Install-Recommends=false"
)
echo "wine32-setup: updating the private package lists"
apt-get "${apt_opts[@]}" update >>"$log" 2>&1 || fail "apt-get update failed"

# Wine's own packages at the wineserver's version, plus what Wine loads with dlopen (so no package depends
# on it): the X11 extensions, GnuTLS for TLS, and Wine's fonts.
wanted=(
  "wine32:i386=$wine_version" "libwine:i386=$wine_version" "fonts-wine=$wine_version"
  libgnutls30:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxcursor1:i386 libxcomposite1:i386
  libxinerama1:i386 libxfixes3:i386 libxxf86vm1:i386
)
apt-get "${apt_opts[@]}" -s install "${wanted[@]}" >"$apt_dir/plan.txt" 2>>"$log" ||
  fail "cannot resolve ${wanted[*]} (is Wine $wine_version still on the mirror?)"
# "Inst NAME[:ARCH] (VERSION ORIGINS [ARCH]) [...]" -> the file name apt gives the download. The amd64
# packages pulled in for the host side of the dependencies (libc6, debconf's...) are not needed.
awk '/^Inst /{
    if (!match($0, /\[[a-z0-9]+\]\)/)) { print "unparsed: " $0 > "/dev/stderr"; bad = 1; next }
    a = substr($0, RSTART + 1, RLENGTH - 3)
    n = $2; sub(/:.*/, "", n); v = $3; sub(/^\(/, "", v); gsub(/:/, "%3a", v)
    if (a == "i386" || a == "all") print n "_" v "_" a ".deb" }
  END { exit bad }' "$apt_dir/plan.txt" >"$apt_dir/debs.txt" 2>>"$log" || fail "cannot read the package plan"
mapfile -t debs <"$apt_dir/debs.txt"
((${#debs[@]})) || fail "empty package plan"
echo "wine32-setup: downloading ${#debs[@]} packages"
apt-get "${apt_opts[@]}" -y --download-only install "${wanted[@]}" >>"$log" 2>&1 || fail "download failed"

# qemu-i386 from backports: bookworm's 7.2 spends minutes of CPU in the mmap calls of every Wine start.
# Backports' qemu-user is static (qemu-user-static became a transitional package of links to it); take
# whichever of the two carries the binary as a regular file, and only the binary.
echo "wine32-setup: fetching qemu-i386 from bookworm-backports"
qemu_deb=
for pkg in qemu-user-static qemu-user; do
  # Read all of apt-cache's answer: grep -q quitting early would fail the pipe.
  [[ "$(apt-cache "${apt_opts[@]}" madison "$pkg" 2>/dev/null)" == *bookworm-backports* ]] || continue
  rm -f "$apt_dir"/qemu/"$pkg"_*.deb
  (cd "$apt_dir/qemu" && apt-get "${apt_opts[@]}" download "$pkg/bookworm-backports") >>"$log" 2>&1 ||
    fail "cannot download $pkg from bookworm-backports"
  deb="$(ls "$apt_dir"/qemu/"$pkg"_*.deb)"
  member="$(dpkg-deb -c "$deb" | awk '/^-/ && $6 ~ /^\.\/usr\/bin\/qemu-i386(-static)?$/ { if (!m) m = $6 } END { print m }')"
  if [ -n "$member" ]; then qemu_deb="$deb"; break; fi
done
[ -n "$qemu_deb" ] || fail "no qemu-i386 in bookworm-backports (is it reachable?); bookworm's own is too slow"
mkdir -p "$root/bin"
dpkg-deb --fsys-tarfile "$qemu_deb" | tar -xO "$member" >"$qemu.new"
chmod 755 "$qemu.new"
mv "$qemu.new" "$qemu"
qemu_version="$("$qemu" --version 2>>"$log" | awk 'NR == 1 {print $3}')" || true
[ -n "$qemu_version" ] || fail "$qemu does not run (not a static binary?)"

echo "wine32-setup: unpacking into $sys"
rm -rf "$sys"
mkdir -p "$sys"
for deb in "${debs[@]}"; do
  [ -f "$apt_dir/cache/archives/$deb" ] || fail "missing download $deb"
  dpkg -x "$apt_dir/cache/archives/$deb" "$sys"
done
# Absolute links point into the host once qemu resolves them; make them relative to the root.
while IFS= read -r -d '' link; do
  target="$(readlink "$link")"
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$sys$target")" "$link"
done < <(find "$sys" -type l -lname '/*' -print0)

# What the maintainer scripts would do. The root's own library cache: without it the i386 loader reads
# the host's /etc/ld.so.cache and mixes in host libraries.
echo 'include /etc/ld.so.conf.d/*.conf' >"$sys/etc/ld.so.conf"
ldconfig -r "$sys" >>"$log" 2>&1 || fail "ldconfig -r failed"
# user32 imports zlib1.dll: MinGW's build marked as a Wine builtin, as libwine's postinst does.
zin="$sys/usr/i686-w64-mingw32/lib/zlib1.dll"
zout="$sys/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
[ -f "$zin" ] || fail "no $zin (libz-mingw-w64 not unpacked?)"
{
  head -c 64 "$zin"
  printf 'Wine builtin DLL'
  head -c 16 /dev/zero
  tail -c +97 "$zin"
} >"$zout"

# Wine starts every new process through bin_dir/wine: that must be the emulated loader, not the i386 file
# itself. argv[0] stays the wrapper's, as the loader would see it when run natively.
mv "$loader" "$loader.real"
{
  echo '#!/bin/sh'
  echo '# The i386 Wine loader under user-mode emulation, with this root as its library root.'
  # shellcheck disable=SC2016 # $0 and $@ belong to the wrapper
  printf 'exec %q -L %q -0 "$0" %q "$@"\n' "$qemu" "$sys" "$loader.real"
} >"$loader"
chmod 755 "$loader"

# The loader and its libraries must come up before the stamp says so.
got="$(WINESERVER=/usr/lib/wine/wineserver64 "$loader" --version 2>>"$log")" || true
[[ "$got" == wine-* ]] || fail "the emulated loader does not start"
echo "wine32-setup: $got under qemu-i386 $qemu_version" | tee -a "$log"

apt-get "${apt_opts[@]}" clean >>"$log" 2>&1 || true
rm -f "$apt_dir"/qemu/*.deb
stamp_text "$qemu_version" >"$root/stamp"
echo "wine32-setup: done; use: source scripts/wine32-env.sh BUILD_DIR"
