#!/usr/bin/env bash
# Runs a Windows program under Wine with no display and a private prefix:
# the tests never touch ~/.wine, and two test runs never share a prefix.
# WINEPREFIX may name one already made (the cross test makes one per build
# directory, so its first run pays for the prefix and the rest do not).
# Standard input, output and error stay the caller's: a redirected output
# is a pipe or a file to the program, as on Windows.
set -eu
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="${TMPDIR:-/tmp}/statwarden-wine-$(id -u)"
fi
export WINEDEBUG=-all
# No Mono or Gecko prompt when the prefix is made; no window ever.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi
WINE=$(command -v wine64 || command -v wine)
exec "$WINE" "$@"
