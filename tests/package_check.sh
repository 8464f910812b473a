#!/usr/bin/env bash
# Builds the .deb with CPack and checks its metadata and contents with dpkg-deb, and the whole
# package with lintian; lints the manual pages of every platform.
set -euo pipefail
build=$1
source=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Each manual page as each platform's kit or package holds it.
for platform in posix windows dos; do
  for page in yellix yellix-show yellix-check; do
    cmake -DINPUT="$source/doc/$page.1" -DOUTPUT="$out/$page.$platform.1" -DPLATFORM=$platform -DLINE_ENDS=LF \
          -P "$source/cmake/kit_text.cmake"
    mandoc -T lint -W warning "$out/$page.$platform.1"
  done
done
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/yellix_*.deb)
info=$(dpkg-deb -I "$deb")
for field in "Package: yellix" "Version: 1.6" "Architecture: $(dpkg --print-architecture)" "Depends: libc6" "Maintainer: " "Description: broadcast door"; do
  grep -q "$field" <<< "$info" || { echo "missing in control: $field" >&2; echo "$info" >&2; exit 1; }
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/yellix ./usr/bin/yellix-show ./usr/bin/yellix-check ./usr/share/man/man1/yellix.1.gz \
            ./usr/share/man/man1/yellix-show.1.gz ./usr/share/man/man1/yellix-check.1.gz \
            ./usr/share/doc/yellix/copyright ./usr/share/doc/yellix/changelog.gz \
            ./usr/share/doc/yellix/examples/yellix.cfg ./usr/share/doc/yellix/README.md; do
  grep -qx "$path" <<< "$contents" || { echo "missing in package: $path" >&2; echo "$contents" >&2; exit 1; }
done
if grep -q "yellix-sample\|yellix-faults\|yellix_tests" <<< "$contents"; then
  echo "test programs in the package" >&2
  exit 1
fi
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
cmp "$out/root/usr/share/doc/yellix/examples/yellix.cfg" "$source/examples/yellix.cfg"
# The manual page of the package is the POSIX one: its examples in the shell, no DOS commands,
# none of the lines that choose a platform's parts.
manual=$(zcat "$out/root/usr/share/man/man1/yellix.1.gz")
grep -q 'printf' <<< "$manual" || { echo "yellix.1 holds no shell example" >&2; exit 1; }
if grep -qE 'REM >|^\.\\" for ' <<< "$manual"; then echo "yellix.1 holds the parts of another platform" >&2; exit 1; fi
if command -v lintian >/dev/null; then
  if ! findings=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1); then
    echo "lintian finds errors or warnings:" >&2
    echo "$findings" >&2
    exit 1
  fi
fi
echo "package: $(basename "$deb") holds the programs, manual pages, copyright, changelog and example settings; lintian is content"
