#!/usr/bin/env bash
# Every check site names exactly one place in the program, so that a report always says where,
# and no two sites share a number. yellix-check (app/check/) only names sites in what it tells.
set -euo pipefail
source=$1
list=$(sed -n 's/^    \([A-Z][A-Za-z]*\) = \([0-9]*\),$/\1 \2/p' "$source/app/door/ending.h")
sites=$(cut -d' ' -f1 <<< "$list" | grep -v '^None$' || true)
[ -n "$sites" ] || { echo "no check sites found" >&2; exit 1; }
status=0
if [ -n "$(cut -d' ' -f2 <<< "$list" | sort | uniq -d)" ]; then
  echo "two check sites share a number" >&2
  status=1
fi
for site in $sites; do
  uses=$(grep -rhoE --exclude-dir=check "CheckSite::$site\b" "$source/app" "$source/bbs" | wc -l)
  if [ "$uses" -ne 1 ]; then
    echo "CheckSite::$site is used at $uses places" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check sites: $(wc -w <<< "$sites") sites, each at one place"
exit $status
