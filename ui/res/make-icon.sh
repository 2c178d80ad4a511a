#!/usr/bin/env bash
# Draws pelimar.ico (16, 32 and 48 pixels) with ImageMagick: the caption's black-to-blue
# gradient on a rounded square, and a white arrow pointing down into a tray: an update arriving.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 32 48; do
  s=$((size * 4))  # drawn large, then scaled down for smooth edges
  convert -size "${s}x${s}" xc:none \
    \( -size "${s}x${s}" gradient:'#000000-#0a246a' -rotate -90 \) \
    \( -size "${s}x${s}" xc:none -fill white -draw "roundrectangle 0,0 $((s - 1)),$((s - 1)) $((s / 6)),$((s / 6))" \) \
    -delete 0 -compose CopyOpacity -composite \
    -fill white -stroke none \
    -draw "polygon $((s * 40 / 100)),$((s * 14 / 100)) $((s * 60 / 100)),$((s * 14 / 100)) $((s * 60 / 100)),$((s * 44 / 100)) $((s * 74 / 100)),$((s * 44 / 100)) $((s / 2)),$((s * 68 / 100)) $((s * 26 / 100)),$((s * 44 / 100)) $((s * 40 / 100)),$((s * 44 / 100))" \
    -draw "rectangle $((s * 18 / 100)),$((s * 76 / 100)) $((s * 82 / 100)),$((s * 86 / 100))" \
    -resize "${size}x${size}" -strip -define png:compression-level=9 "PNG32:$work/icon-$size.png"
done
# The images go in as PNG, which Windows reads in icons from Vista on: a fifth of the size of the
# bitmaps convert would write, and the icon is most of the window program's resources.
python3 - "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" >pelimar.ico <<'PACK'
import struct, sys
images = [open(name, "rb").read() for name in sys.argv[1:]]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for png in images:
    width, height = struct.unpack(">II", png[16:24])  # from the IHDR chunk
    out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
sys.stdout.buffer.write(out + b"".join(images))
PACK
