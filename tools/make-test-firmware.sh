#!/usr/bin/env bash
# Writes a folder of firmware images for a build with -DVESSA_FIRMWARE_DIR:
# the five images at the sizes of the real ones, filled with deterministic
# pseudo-random bytes of another kind than the build's own stand-ins, images
# 142 and 133 ending in the version tag "1.00" as the real ones do. A suite
# built with them shows that no test relies on the stand-ins' bytes.
#   tools/make-test-firmware.sh DIR [ID=SIZE...]
# ID=SIZE gives an image another size (it must still fit its region).
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 DIR [ID=SIZE...]" >&2
  exit 2
fi
dir=$1
shift

declare -A sizes=([129]=501408 [133]=118784 [136]=6946816 [139]=4096 [142]=143360)
declare -A tags=([133]=1.00 [142]=1.00)
for override in "$@"; do
  id=${override%%=*}
  size=${override#*=}
  if [ -z "${sizes[$id]:-}" ] || ! [[ $size =~ ^[0-9]+$ ]]; then
    echo "$0: not an image id and size: $override" >&2
    exit 2
  fi
  sizes[$id]=$size
done

mkdir -p "$dir"
for id in "${!sizes[@]}"; do
  # xorshift32 seeded by the id, four bytes a step, little-endian.
  perl -e '
    my ($id, $size, $tag) = @ARGV;
    my $state = (($id * 2654435761) ^ 0x5EED0F1D) & 0xFFFFFFFF;
    $state = 1 if $state == 0;
    my $bytes = "";
    for (my $n = 0; $n < $size; $n += 4) {
      $state ^= ($state << 13) & 0xFFFFFFFF;
      $state ^= $state >> 17;
      $state ^= ($state << 5) & 0xFFFFFFFF;
      $bytes .= pack("V", $state);
    }
    substr($bytes, $size) = "";
    substr($bytes, $size - length($tag)) = $tag if length($tag) && $size >= length($tag);
    binmode STDOUT;
    print $bytes;
  ' "$id" "${sizes[$id]}" "${tags[$id]:-}" >"$dir/$id.bin.part"
  mv "$dir/$id.bin.part" "$dir/$id.bin"
done
