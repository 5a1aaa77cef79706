#!/usr/bin/env bash
# Writes the small pictures the picture loader's tests read, with ImageMagick (Debian's
# imagemagick package), so that the loader is held to files it did not write itself.
#   tools/make_test_pictures.sh tests/display/pictures
set -euo pipefail
out=${1:?usage: make_test_pictures.sh OUTDIR}
mkdir -p "$out"
im=/usr/bin/convert-im6.q16
# 8-bit RGBA, narrower than the screen: a left half red, a right half blue.
"$im" -size 320x480 xc:'rgb(200,10,20)' -size 320x480 xc:'rgb(5,60,250)' +append \
  -alpha opaque -depth 8 "PNG32:$out/rgba640.png"
# One column too wide for the screen.
"$im" -size 801x480 xc:'rgb(10,200,30)' -alpha opaque -depth 8 "PNG32:$out/wide801.png"
# 16 bits a channel.
"$im" -size 16x16 xc:'rgb(10,200,30)' -alpha opaque -depth 16 "PNG64:$out/rgba16.png"
# A palette picture.
"$im" -size 16x16 xc:'rgb(10,200,30)' -depth 8 "PNG8:$out/palette.png"
