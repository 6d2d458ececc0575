#!/bin/sh
# Re-render every raster image from the SVG sources in src/artwork.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
# All PNGs are forced to 8-bit RGBA (PNG32:) so the pages and the
# packagers always get the same pixel format, whatever the content.
set -eu

root=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
art="$root/src/artwork"
icons="$root/host/icons"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# render SVG [size|WxH] OUT
render() {
    w=${2%x*}; h=${2#*x}
    rsvg-convert -w "$w" -h "$h" -f png -o "$tmp/r.png" "$1"
    convert "$tmp/r.png" -strip -define png:exclude-chunks=date,time "PNG32:$3"
}

mkdir -p "$icons"

render "$art/brand-logo.svg" 1536x1024 "$root/src/brand-logo.png"
render "$art/icon.svg" 1024x1024 "$root/src/icon.png"

render "$art/icon.svg" 32x32 "$icons/32x32.png"
render "$art/icon.svg" 128x128 "$icons/128x128.png"
render "$art/icon.svg" 256x256 "$icons/128x128@2x.png"
render "$art/icon.svg" 512x512 "$icons/icon.png"

# Windows icon: ten sizes, each rendered from the vector source (sharper
# than downscaling one bitmap) and stored as a PNG at 32 bits per pixel.
# convert only PNG-compresses the 256 px entry, so the container is
# written here. The 16 px image comes first: it is also the window icon.
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

sizes="16 20 24 32 40 48 64 96 128 256"
n=0
for s in $sizes; do
    render "$art/icon.svg" "${s}x${s}" "$tmp/ico-$s.png"
    n=$((n + 1))
done
{
    le16 0; le16 1; le16 "$n"                  # ICONDIR: reserved, type icon, count
    offset=$((6 + 16 * n))
    for s in $sizes; do
        len=$(wc -c < "$tmp/ico-$s.png")
        dim=$((s % 256))                       # 0 stands for 256
        printf "\\$(printf %03o $dim)\\$(printf %03o $dim)\\000\\000"
        le16 1; le16 32; le32 "$len"; le32 "$offset"
        offset=$((offset + len))
    done
    for s in $sizes; do cat "$tmp/ico-$s.png"; done
} > "$icons/icon.ico"

echo "rendered: src/brand-logo.png src/icon.png host/icons/*"
