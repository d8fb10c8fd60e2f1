#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, made on first use
# (about 10 s to 30 s):  tools/wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# The prefix is made once even when several runs start at the same moment.
set -euo pipefail
prefix=$(realpath -m "$1")
shift
loader=${VESSA_WINE_LOADER:-/usr/lib/wine/wine64}
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here uses .NET or HTML, and their installers would ask.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$loader" wineboot --init >/dev/null 2>&1 || true
      "$(dirname "$loader")/wineserver" -w
    fi
  ) 9>"$prefix.lock"
fi
exec "$loader" "$@"
