#!/usr/bin/env bash
# The packages as a user gets them: tools/build-package.sh makes them, the
# .deb holds the programs, their pages, the desktop entry and the icons and
# nothing of the tests, declares its dependencies, and the command-line
# updater installed from it into a folder of its own runs a simulated update;
# the Windows zip holds the two programs, the README and the run log's text.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C  # the sorted lists below compare byte by byte
fail() { echo "package check: $*" >&2; exit 1; }

tools/build-package.sh
debs=(build/packages/vessa-updater_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in \
  ./usr/bin/vessa-updater ./usr/bin/vessa-updater-cli ./usr/bin/vessa-unit-sim \
  ./usr/share/applications/vessa-updater.desktop \
  ./usr/share/icons/hicolor/16x16/apps/vessa-updater.png \
  ./usr/share/icons/hicolor/32x32/apps/vessa-updater.png \
  ./usr/share/icons/hicolor/48x48/apps/vessa-updater.png \
  ./usr/share/man/man1/vessa-updater.1.gz ./usr/share/man/man1/vessa-updater-cli.1.gz \
  ./usr/share/man/man1/vessa-unit-sim.1.gz \
  ./usr/share/doc/vessa-updater/README.md ./usr/share/doc/vessa-updater/run-log.txt; do
  grep -qx -- "$path" <<<"$contents" || fail "$path is not in the package"
done
# Only the three programs are shipped: no tour, test, benchmark or helper.
programs=$(grep -E '^\./usr/bin/.' <<<"$contents" | sort | tr '\n' ' ')
[ "$programs" = "./usr/bin/vessa-unit-sim ./usr/bin/vessa-updater ./usr/bin/vessa-updater-cli " ] ||
  fail "unexpected programs: $programs"

info=$(dpkg-deb -I "$deb")
echo "$info"
grep -qx ' Package: vessa-updater' <<<"$info" || fail "no package name"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libasound2 \
                  libjack qt6-qpa-plugins; do
  grep -q "$dependency" <<<"$depends" || fail "Depends does not name $dependency"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
for program in vessa-updater vessa-updater-cli vessa-unit-sim; do
  if ldd "$root/usr/bin/$program" | grep -q 'not found'; then
    fail "$program misses a library: $(ldd "$root/usr/bin/$program" | grep 'not found')"
  fi
done
"$root/usr/bin/vessa-updater-cli" --version
"$root/usr/bin/vessa-updater-cli" --simulate --log "$root/runs.jsonl" |
  tee "$root/simulated.txt" | tail -n 2
grep -q 'Version update completed\.$' "$root/simulated.txt" || fail "the simulated update did not complete"
grep -q '"result":"completed"' "$root/runs.jsonl" || fail "the simulated run is not on record"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  zcat "$page" | groff -man -Tutf8 -ww -z 2>&1 | (! grep .) || fail "$(basename "$page") warns"
done
zips=(build/packages/vessa-updater-*-windows.zip)
[ -f "${zips[0]}" ] || fail "no Windows zip"
zipped=$(cmake -E tar tf "${zips[0]}" | sed 's|^[^/]*/||' | grep . | sort | tr '\n' ' ')
[ "$zipped" = "README.md run-log.txt vessa-updater-cli.exe vessa-updater.exe " ] ||
  fail "the Windows zip holds: $zipped"
echo "package check: ok ($deb, ${zips[0]})"
