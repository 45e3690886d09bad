# Sourced: a private Wine prefix inside a build folder, booted once and kept warm.
# Usage: source scripts/wine-env.sh BUILD_DIR
export WINE64=/usr/lib/wine/wine64
# What starts a Windows program in this prefix (the test harness uses it for either kind of prefix).
export VELVIN_WINE="$WINE64"
export WINEPREFIX="$(realpath "$1")/wineprefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko prompts in a headless prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export PATH="/usr/lib/wine:$PATH"

wine_prepare() {
  if [ ! -f "$WINEPREFIX/.velvin-ready" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE64" wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w
    # A virtual desktop: without a window manager every hide/destroy of a top-level window costs 2 s.
    "$WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    "$WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.velvin-ready"
  fi
  # Keep wineserver alive across the test processes, then warm the prefix up.
  wineserver -p
  "$WINE64" wineboot </dev/null >/dev/null 2>&1 || true
}

wine_stop() {
  wineserver -k 2>/dev/null || true
}
