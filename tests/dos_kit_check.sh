#!/usr/bin/env bash
# The kit for DOS sysops as the DOS build installs and zips it: YELLIX.COM within the size of a
# .COM file; the texts plain ASCII with CR LF line ends and at most 80 columns, as TYPE shows them
# on a DOS screen; no settings file that an update would put over the sysop's; the manual in DOS's
# own words (DOS commands and error numbers, no Unix shell); and the ZIP, with a DOS name (8.3),
# holding exactly those files.
set -euo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$*" >&2; exit 1; }
members="LICENSE.TXT README.TXT YELLIX.COM YELLIX.NEW YELLIX.TXT YLLIX1.INF "
cmake --install "$build" --prefix "$out/kit" >/dev/null
[ "$(cd "$out/kit" && ls | sort | tr '\n' ' ')" = "$members" ] || fail "kit holds: $(ls "$out/kit")"
size=$(stat -c %s "$out/kit/YELLIX.COM")
[ "$size" -le 65280 ] || fail "YELLIX.COM is $size bytes"
for text in LICENSE.TXT README.TXT YELLIX.NEW YELLIX.TXT YLLIX1.INF; do
  file="$out/kit/$text"
  # Every LF after a CR, and nothing outside printable ASCII but CR and LF.
  if LC_ALL=C grep -q $'[^\r]$' "$file" || LC_ALL=C grep -q -P '[^\x20-\x7E\r]' "$file"; then
    fail "$text is not plain ASCII in CR LF"
  fi
  LC_ALL=C grep -q -P '^[^\r]{81}' "$file" && fail "$text has a line longer than 80 columns"
done
grep -q "A 386 processor or later" "$out/kit/README.TXT"
grep -q "^YELLIX.COM $version " "$out/kit/README.TXT"
# The form asks its question first, behind a prompt of 7 characters.
[ "$(head -1 "$out/kit/YLLIX1.INF")" = $'Enter: *\r' ] || fail "YLLIX1.INF does not start with its question"
manual="$out/kit/YELLIX.TXT"
if LC_ALL=C grep -nE '^ *\$ |printf|#!/|/bin/sh|: >|unix -e|/home/|modulo 256|28 when' "$manual"; then
  fail "YELLIX.TXT speaks of a Unix shell"
fi
for words in "REM > MISC" "39 the disk is full" "IF ERRORLEVEL" "D-" "README.TXT"; do
  grep -qF "$words" "$manual" || fail "YELLIX.TXT does not say \"$words\""
done
zip=$(sed -n 's/^.*PKUNZIP \([A-Z0-9]*\.ZIP\) .*$/\1/p' "$out/kit/README.TXT")
[ -n "$zip" ] || fail "README.TXT names no ZIP to unzip"
(cd "$build" && cpack -B "$out/zip" >/dev/null)
[ "$(cd "$out/zip" && ls *.zip)" = "$(tr 'A-Z' 'a-z' <<< "$zip")" ] || fail "the ZIP is $(ls "$out/zip"), README.TXT names $zip"
[[ "$zip" =~ ^[A-Z0-9]{1,8}\.ZIP$ ]] || fail "$zip is no DOS name"
listing=$(unzip -Z1 "$out/zip/"*.zip | sort | tr '\n' ' ')
[ "$listing" = "$members" ] || fail "zip holds: $listing"
