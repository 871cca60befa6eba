#!/bin/sh
# Regenerates every picture under res/ from the sources in res/src/, then the
# contact sheet docs/contact-sheet.png.
#
# Needs (Debian packages; the program's build does not, it uses the committed
# PNGs): python3-cairo, python3-pil, python3-numpy, fonts-dejavu-core,
# optipng (optional: squeezes the PNGs further).
#   apt-get install -y python3-cairo python3-pil python3-numpy fonts-dejavu-core optipng
#
# res/font.ttf is DejaVu Sans from fonts-dejavu-core (licence: LICENSE-DejaVu.txt);
# res/version.bin is the build number and is not touched here.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export PYTHONDONTWRITEBYTECODE=1
py=/usr/bin/python3
[ -x "$py" ] || py=python3

cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$root/res/font.ttf"
files=$("$py" "$here/build.py")
if command -v optipng >/dev/null 2>&1; then
    for f in $files; do
        optipng -quiet -o5 -nb -nc -np -strip all "$root/$f"
    done
fi
"$py" "$here/contact_sheet.py"
