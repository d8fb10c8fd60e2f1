#!/usr/bin/env bash
# Makes what a release ships, into build/packages/:
#   - the Debian 12 package (release preset, cpack): the three programs, the
#     desktop entry, the icons, a man page per program, the README and the
#     run log's description;
#   - the Windows zip: the two static .exe files of the `windows` preset with
#     the README and the run log's description (skipped, saying so, while
#     there is no `windows` preset).
# Usage: tools/build-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
packages="$PWD/build/packages"
version=$(sed -nE 's/^project\(VessaSeriesUpdater VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
mkdir -p "$packages"

echo "== Debian package"
cmake --preset release >/dev/null
cmake --build --preset release
(cd build/release && cpack -G DEB -B "$packages" >/dev/null)
rm -rf "$packages/_CPack_Packages"
ls -l "$packages"/*.deb

echo "== Windows zip"
if ! cmake --list-presets 2>/dev/null | grep -q '"windows"'; then
  echo "skipped: CMakePresets.json has no \"windows\" preset yet, so there are no .exe files to pack"
  exit 0
fi
cmake --preset windows >/dev/null
cmake --build build/windows
exes=()
for program in vessa-updater vessa-updater-cli; do
  exe=$(find build/windows -name "$program.exe" -type f | head -n 1)
  [ -n "$exe" ] || { echo "build/windows holds no $program.exe" >&2; exit 1; }
  exes+=("$exe")
done
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
folder="$staging/vessa-updater-$version"
mkdir "$folder"
cp "${exes[@]}" README.md packaging/run-log.txt "$folder/"
zip="$packages/vessa-updater-$version-windows.zip"
rm -f "$zip"
(cd "$staging" && cmake -E tar cf "$zip" --format=zip "vessa-updater-$version")
ls -l "$zip"
