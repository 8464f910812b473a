#!/usr/bin/env bash
# scripts/release twice: the same files byte for byte, their sums right; each ZIP a kit for its
# system: the programs, the licence, README.TXT, a form, example settings that no update puts over
# the sysop's, the manual pages as plain text in the system's own words (the Windows kit:
# YELLIX.TXT with the table of report steps), every text in CR LF and at most 80 columns, members
# sorted; the DOS ZIP with a DOS name (8.3).
set -euo pipefail
source=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for run in first second; do
  if ! log=$("$source/scripts/release" "$out/$run" 2>&1); then
    echo "scripts/release failed:" >&2
    echo "$log" >&2
    exit 1
  fi
done
fail() { echo "$*" >&2; exit 1; }
(cd "$out/first" && ls) > "$out/names"
[ "$(cat "$out/names")" = "$(cd "$out/second" && ls)" ] || fail "the two runs wrote other files"
while read -r name; do
  cmp "$out/first/$name" "$out/second/$name" || fail "$name differs between two runs"
done < "$out/names"
(cd "$out/first" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
version=$(sed -n 's/^project(yellix VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
expected="yellix-$version.tar.gz yellix_${version}_$(dpkg --print-architecture).deb yellix-$version-win64.zip"
if git -C "$source" cat-file -e HEAD:cmake/dos.cmake 2>/dev/null; then
  expected+=" ylx${version//./}dos.zip"
fi
for name in $expected; do
  grep -q " $name\$" "$out/first/SHA256SUMS" || fail "SHA256SUMS names no $name"
done

# Every line of the member ends with CR LF.
crlf() {
  local lines ended
  lines=$(unzip -p "$1" "$2" | tr -cd '\n' | wc -c)
  ended=$(unzip -p "$1" "$2" | grep -c $'\r$' || true)
  [ "$lines" -gt 0 ] && [ "$lines" -eq "$ended" ] || fail "$2 in $1: $ended of $lines lines end with CR LF"
}
for zip in "$out"/first/*.zip; do
  members=$(unzip -Z1 "$zip")
  [ "$members" = "$(LC_ALL=C sort <<< "$members")" ] || fail "the members of $zip are not sorted"
  for member in LICENSE.TXT README.TXT YLLIX1.INF; do
    grep -qx "$member" <<< "$members" || fail "$zip holds no $member"
  done
  while read -r member; do
    case "$member" in
      *.TXT|*.txt|*.CFG|*.cfg) crlf "$zip" "$member" ;;
    esac
  done <<< "$members"
  unzip -p "$zip" '*.TXT' | grep -q $'\b' && fail "$zip: a text holds backspace overstrikes"
  unzip -p "$zip" '*.TXT' '*.INF' | LC_ALL=C grep -q -P '^[^\r]{81}' && fail "$zip: a text is wider than 80 columns"
  unzip -Z1 "$zip" | grep -qix 'yellix.cfg' && fail "$zip holds a yellix.cfg, which an update would put over the sysop's"
  # The manuals in the system's own words: no Unix shell, no Unix error numbers.
  unzip -p "$zip" 'YELLIX*.TXT' | LC_ALL=C grep -nE '^ *\$ |printf|#!/|/bin/sh|: >|unix -e|/home/|modulo 256|28 when' \
    && fail "$zip: a manual speaks of a Unix shell"
  unzip -p "$zip" README.TXT | grep -qiE 'apt |dpkg|\.deb|upper from lower case|/usr/' \
    && fail "$zip: README.TXT speaks of another system"
done
windows="$out/first/yellix-$version-win64.zip"
members=$(unzip -Z1 "$windows")
for member in yellix.exe yellix-check.exe yellix-show.exe yellix.new YELLIX.TXT YELLIX-CHECK.TXT YELLIX-SHOW.TXT; do
  grep -qx "$member" <<< "$members" || fail "the Windows kit holds no $member"
done
unzip -p "$windows" YELLIX.TXT | grep -q "00000019" || fail "YELLIX.TXT holds no table of report steps"
unzip -p "$windows" README.TXT | grep -qF 'type nul > MISC\YLLIX1.ASW' || fail "README.TXT: no command for the answer file"
unzip -p "$windows" yellix.new | cmp - "$source/examples/yellix.cfg" || fail "the Windows kit's yellix.new is not the example"
for words in "type nul > MISC" "-112" "%ERRORLEVEL%" "cd /d C:"; do
  unzip -p "$windows" YELLIX.TXT | grep -qF -- "$words" || fail "the Windows YELLIX.TXT does not say \"$words\""
done
echo "release: two runs gave the same $(wc -l < "$out/names") files; the kits hold the licence, README.TXT and the manuals in CR LF"
