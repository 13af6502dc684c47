#!/usr/bin/env bash
# Renders the PNG sizes of the program icon from its SVG (rsvg-convert, package librsvg2-bin).
# Run after changing icons/com.example.kestrim.svg and commit the PNGs with it.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 16 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" com.example.kestrim.svg -o "com.example.kestrim-$size.png"
done
