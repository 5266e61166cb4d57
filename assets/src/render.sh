#!/bin/sh
# Renders the pictures of the screens from their SVG sources into assets/images and assets/icon.
# Run it after changing a source; the rendered files are kept in the repository.
set -e
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
assets=$(dirname "$here")
tool=$(mktemp -d)/render
g++ -std=c++20 -fPIC -O1 "$here/render.cpp" -o "$tool" $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
mkdir -p "$assets/images" "$assets/icon"
r() { "$tool" "$here/$1.svg" "$assets/$2" "$3" "$4" $5; }
for p in products party teamwork expense reports purchase sale shop lock about logout image_placeholder; do
  r "$p" "images/$p.png" 256 256
done
for p in whats recieve given; do
  r "$p" "images/$p.png" 128 128
done
r calculator images/calcicon3.jpeg 256 256 "#ffffff"
r preferences icon/preferences_icon.png 256 256
r logo images/Ostrane.png 640 160
rm -rf "$(dirname "$tool")"
