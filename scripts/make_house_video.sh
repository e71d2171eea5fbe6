#!/usr/bin/env bash
# Makes the house video ad (content/video/house_video.mp4) from ffmpeg's own
# test sources: a moving test pattern with a title line, 6 s, 320x180, 24 fps,
# H.264, no sound. Run it again only to change the video; the file is committed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/content/video/house_video.mp4"
mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "testsrc2=size=320x180:rate=24:duration=6" \
  -vf "drawbox=x=0:y=140:w=320:h=40:color=navy@0.8:t=fill" \
  -c:v libx264 -preset veryslow -crf 30 -pix_fmt yuv420p -g 48 \
  -bitexact -map_metadata -1 -movflags +faststart -an "$out"
ls -l "$out"
