#!/usr/bin/env bash
# Writes the sound pictures of the formats the toolkit's reader decodes whole, as other
# programs write them: ImageMagick's convert (Debian's imagemagick), each coding it offers,
# netpbm's ppmtoilbm (Debian's netpbm) for IFF, which convert does not write, and for TIFF's
# other forms libtiff's tiffcp (libtiff-tools) and Pillow (python3-pil).
# The files are kept in the tree; run again only to change them (apt-get install imagemagick
# netpbm libtiff-tools python3-pil first: the tests need none of them).
set -euo pipefail
cd "$(dirname "$0")"
convert=${CONVERT:-/usr/bin/convert}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 23 x 17: odd sides, so that rows are padded. Colours vary along both sides, with a disc of
# a flat colour (long runs) and a transparent corner.
"$convert" -size 23x17 gradient:'#d02020-#2040e0' -rotate 90 -resize 23x17\! \
  -fill '#30a050' -draw 'circle 11,8 11,2' -alpha set -region 5x4+0+0 -alpha transparent +region "$work/source.png"
src=$work/source.png
flat() { "$convert" "$src" -background white -alpha remove -alpha off "$@"; }
flat -type Palette -compress RLE bmp3:bmp-rle8.bmp
flat -type Palette -compress none bmp3:bmp-palette.bmp
flat -monochrome bmp3:bmp-bilevel.bmp
flat -define bmp:subtype=RGB565 bmp:bmp-rgb565.bmp
flat bmp2:bmp-os2.bmp
"$convert" "$src" bmp:bmp-alpha.bmp
flat -compress RLE tga-rle-truecolour.tga
"$convert" "$src" -compress RLE tga-rle-alpha.tga
flat -type Palette -compress RLE tga-rle-palette.tga
flat -colorspace Gray -compress RLE tga-rle-grey.tga
flat -type Palette -compress none tga-palette.tga
flat -colorspace Gray -compress none tga-grey.tga
flat -compress none pnm-p1.pbm
flat -compress none pnm-p2.pgm
flat -compress none pnm-p3.ppm
flat pnm-p4.pbm
flat pnm-p5.pgm
flat -depth 16 pnm-p6-16.ppm
flat pcx-truecolour.pcx
flat -type Palette pcx-palette.pcx
flat -monochrome pcx-bilevel.pcx
"$convert" "$src" \( -clone 0 -resize 8x6 \) ico-sizes.ico
"$convert" "$src" cur-alpha.cur
flat -compress LZW tiff-lzw.tiff
flat -compress Zip tiff-deflate.tiff
flat -compress RLE tiff-packbits.tiff
flat -compress JPEG tiff-jpeg.tiff
flat -monochrome -compress Group4 tiff-group4.tiff
flat -monochrome -compress Fax tiff-group3.tiff
flat -compress none tiff-none.tiff
# TIFF's other forms, 8 bits a sample unless named otherwise (the ones above have 16).
flat -depth 8 -compress none "$work/rgb8.tiff"
flat -depth 8 TIFF64:tiff-bigtiff.tiff
tiffcp -8 tiff-lzw.tiff tiff-bigtiff-tiffcp.tiff
tiffcp -c jpeg "$work/rgb8.tiff" tiff-ycbcr-jpeg.tiff
tiffcp -c jpeg -t -w 16 -l 16 "$work/rgb8.tiff" tiff-ycbcr-jpeg-tiled.tiff
tiffcp -c lzw -t -w 16 -l 16 "$work/rgb8.tiff" tiff-tiled.tiff
tiffcp -p separate -c lzw "$work/rgb8.tiff" tiff-separate.tiff
tiffcp -c zstd "$work/rgb8.tiff" tiff-zstd.tiff
tiffcp -c lzma "$work/rgb8.tiff" tiff-lzma.tiff
tiffcp -c webp "$work/rgb8.tiff" tiff-webp.tiff
flat -type Palette -compress LZW tiff-palette.tiff
flat -depth 8 -colorspace Gray -compress Zip tiff-grey.tiff
flat -depth 8 -colorspace CMYK -compress LZW tiff-cmyk.tiff
flat -depth 8 -orient bottom-right -compress LZW tiff-bottom-right.tiff
flat -depth 8 \( +clone -resize 8x6 \) -compress LZW tiff-two-pages.tiff
"$convert" "$src" -depth 8 -compress LZW tiff-alpha.tiff
"$convert" "$src" -depth 8 -define tiff:alpha=associated -compress LZW tiff-alpha-associated.tiff
/usr/bin/python3 - "$src" <<'PY'
import sys
from PIL import Image
source = Image.open(sys.argv[1])
source.convert("LA").save("tiff-pillow-grey-alpha.tiff", compression="tiff_adobe_deflate")
source.convert("RGB").save("tiff-pillow-lzw.tiff", compression="tiff_lzw")
PY
"$convert" "$src" xpm-alpha.xpm
flat ppm:- | ppmtoilbm 2>/dev/null >ilbm-deep-byterun1.iff
flat ppm:- | ppmtoilbm -nocompress 2>/dev/null >ilbm-deep.iff
flat -colors 32 ppm:- | ppmtoilbm 2>/dev/null >ilbm-palette-byterun1.iff
