# Sourced: a private 32-bit Wine prefix inside a build folder, run by the emulated 32-bit Wine that
# scripts/wine32-setup.sh sets up, booted once and kept warm.
# Usage: source scripts/wine32-env.sh BUILD_DIR; then wine_prepare / wine_stop, as with scripts/wine-env.sh
_wine32_root="$(realpath -m "${VELVIN_WINE32_ROOT:-${HOME:-/root}/.cache/velvin-wine32}")"
export WINE32="$_wine32_root/sysroot/usr/lib/wine/wine"
# What starts a Windows program in this prefix (the test harness uses it for either kind of prefix).
export VELVIN_WINE="$WINE32"
export WINEPREFIX="$(realpath "$1")/wineprefix32"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko prompts in a headless prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The system's 64-bit server serves the emulated 32-bit processes: same Wine version, same protocol.
export WINESERVER=/usr/lib/wine/wineserver64
unset _wine32_root

wine_prepare() {
  if [ ! -x "$WINE32" ]; then
    echo "wine32-env: no emulated 32-bit Wine at $WINE32; run scripts/wine32-setup.sh" >&2
    return 1
  fi
  if [ ! -f "$WINEPREFIX/.velvin-ready" ]; then
    mkdir -p "$WINEPREFIX"
    # Under emulation the first boot takes about a minute.
    "$WINE32" wineboot -i </dev/null >/dev/null 2>&1 || true
    "$WINESERVER" -w
    # A virtual desktop: without a window manager every hide/destroy of a top-level window costs 2 s.
    "$WINE32" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$WINE32" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    "$WINESERVER" -w
    touch "$WINEPREFIX/.velvin-ready"
  fi
  # Keep wineserver alive across the test processes, then warm the prefix up.
  "$WINESERVER" -p
  "$WINE32" wineboot </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
  "$WINESERVER" -k 2>/dev/null || true
}
