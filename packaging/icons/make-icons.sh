#!/usr/bin/env bash
# Renders korvel.svg into the PNG sizes the window and the desktop entry use. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
for size in 16 32 48; do
    convert -background none -density 384 korvel.svg -resize "${size}x${size}" "korvel-${size}.png"
done
