#!/usr/bin/env bash
# Every check site names exactly one place in the program, so that a report always says where.
set -euo pipefail
source=$1
sites=$(sed -n 's/^    \([A-Z][A-Za-z]*\),$/\1/p' "$source/support/check_sites.h")
[ -n "$sites" ] || { echo "no check sites found" >&2; exit 1; }
status=0
for site in $sites; do
  uses=$(grep -rhoE "CheckSite::$site\b" "$source/app" "$source/bbs" | wc -l)
  if [ "$uses" -ne 1 ]; then
    echo "CheckSite::$site is used at $uses places" >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "check sites: $(wc -w <<< "$sites") sites, each at one place"
exit $status
