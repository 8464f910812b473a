#!/usr/bin/env bash
# One whole run of the program under valgrind's memcheck, on the sample BBS: no error allowed.
set -euo pipefail
yellix=$1
sample=$2
bbs=$(mktemp -d)
trap 'rm -rf "$bbs"' EXIT
"$sample" "$bbs"
printf 'says\r\n' > "$bbs/yellix.cfg"
cd "$bbs"
valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  "$yellix" 1 </dev/null
test ! -s ans/YLLIX1.ASW
test -s node/MESSAGE.4
echo "valgrind memcheck: a full run, no errors"
