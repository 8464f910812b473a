#!/usr/bin/env bash
# The kit for DOS sysops as the DOS build installs and zips it: YELLIX.COM within the size of a
# .COM file, the texts plain ASCII with CR LF line ends, and the ZIP yellix-<version>-dos.zip
# holding exactly those files.
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake --install "$build" --prefix "$out/kit" >/dev/null
[ "$(cd "$out/kit" && ls | sort | tr '\n' ' ')" = "LICENSE.TXT README.TXT YELLIX.CFG YELLIX.COM YELLIX.TXT " ] ||
  { echo "kit holds: $(ls "$out/kit")" >&2; exit 1; }
size=$(stat -c %s "$out/kit/YELLIX.COM")
[ "$size" -le 65280 ] || { echo "YELLIX.COM is $size bytes" >&2; exit 1; }
for text in LICENSE.TXT README.TXT YELLIX.CFG YELLIX.TXT; do
  file="$out/kit/$text"
  # Every LF after a CR, and nothing outside printable ASCII but CR and LF.
  if LC_ALL=C grep -q $'[^\r]$' "$file" || LC_ALL=C grep -q -P '[^\x20-\x7E\r]' "$file"; then
    echo "$text is not plain ASCII in CR LF" >&2; exit 1
  fi
done
grep -q "A 386 processor or later" "$out/kit/README.TXT"
grep -q "^YELLIX.COM $version " "$out/kit/README.TXT"
(cd "$build" && cpack -B "$out/zip" >/dev/null)
listing=$(unzip -Z1 "$out/zip/yellix-$version-dos.zip" | sort | tr '\n' ' ')
[ "$listing" = "LICENSE.TXT README.TXT YELLIX.CFG YELLIX.COM YELLIX.TXT " ] || { echo "zip holds: $listing" >&2; exit 1; }
