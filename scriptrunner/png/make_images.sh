#!/bin/sh
# Draws the script runner's images (lamps, watermark, logo, action icons)
# with ImageMagick. The PNGs are kept in the repository; run this again only
# to change them.
set -e
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

# An 11 x 11 lamp in a bevelled grey frame: colour, and the colour of the
# lower-right half (the warning corner) when given.
lamp() {
    name=$1 colour=$2 corner=${3:-$2}
    convert -size 11x11 xc:'#a0a0a0' +antialias \
        -fill '#f4f4f4' -draw 'line 0,0 10,0' -draw 'line 0,0 0,10' \
        -fill '#5a5a5a' -draw 'line 10,1 10,10' -draw 'line 1,10 10,10' \
        -fill '#7a7a7a' -draw 'line 1,1 9,1' -draw 'line 1,1 1,9' \
        -fill '#d8d8d8' -draw 'line 9,2 9,9' -draw 'line 2,9 9,9' \
        -fill "$colour" -draw 'rectangle 2,2 8,8' \
        -fill "$corner" -draw 'polygon 8,3 8,8 3,8' \
        -strip "PNG32:$name.png"
}
lamp init '#ffffff'
lamp running '#22c022'
lamp runwarning '#22c022' '#e01818'
lamp error '#e01818'
lamp stoppedwarning '#f0d020' '#e01818'
lamp stopped '#f0d020'

# A pale watermark, tiled behind the console text.
convert -size 90x60 xc:white -font "$FONT" -pointsize 30 -fill '#eef2f7' \
    -gravity center -annotate -12x-12+0+0 'py' -strip PNG24:ScriptBackground0.png

# The maker's logo on the start page.
convert -size 135x90 xc:none -font "$FONT" -pointsize 34 -fill '#1d4f91' \
    -gravity north -annotate +0+14 'ORVEK' \
    -stroke '#e07a10' -strokewidth 3 -fill none \
    -draw 'polyline 14,70 34,70 40,60 48,80 56,60 64,80 72,60 80,80 88,60 96,80 102,70 121,70' \
    -strip PNG32:orvek_transparent.png

# The window icon: a console with a prompt.
convert -size 32x32 xc:none -fill '#2b2b2b' -stroke '#808080' -draw 'roundrectangle 1,3 30,28 3,3' \
    -stroke none -font "$FONT" -pointsize 14 -fill '#40e040' -annotate +5+21 '>_' \
    -fill '#e01818' -draw 'circle 25,8 27,8' -strip PNG32:macrune_32x32.png

# Menu icons, 16 x 16.
convert -size 16x16 xc:none -fill '#e8b440' -stroke '#8a6010' \
    -draw 'polygon 1,4 6,4 7,5 14,5 14,13 1,13' -fill '#f6d27a' -draw 'polygon 3,7 15,7 13,13 1,13' \
    -strip PNG32:png-action/document-open.png
convert -size 16x16 xc:none -fill '#707a88' -stroke '#3a4450' \
    -draw 'circle 8,8 8,1' -fill '#d0d6de' -draw 'circle 8,8 8,5' \
    -strip PNG32:png-action/preferences-system.png
convert -size 16x16 xc:none -fill '#c9a36b' -stroke '#6b4a1a' -draw 'rectangle 2,1 9,14' \
    -stroke '#c02020' -strokewidth 2 -draw 'line 7,8 14,8' -draw 'line 11,5 14,8' -draw 'line 11,11 14,8' \
    -strip PNG32:png-action/system-log-out.png
convert -size 16x16 xc:none -fill '#2f6fc0' -draw 'circle 8,8 8,1' \
    -font "$FONT" -pointsize 12 -fill white -gravity center -annotate +0+0 '?' \
    -strip PNG32:png-action/help-browser.png
convert -size 16x16 xc:none -fill '#2f6fc0' -draw 'circle 8,8 8,1' \
    -font "$FONT" -pointsize 12 -fill white -gravity center -annotate +0+0 'i' \
    -strip PNG32:png-action/Inform.png
