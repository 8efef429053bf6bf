#!/usr/bin/env bash
# The manual pages render without a warning: groff with every warning on
# writes nothing to standard error for any of them.
#
#   man_pages.sh PAGE...
#
# Exit status 77 (skipped) where groff is missing (Debian: groff-base).
set -uo pipefail

if ! command -v groff >/dev/null 2>&1; then
  echo "SKIP: groff not found (Debian: apt-get install groff-base)"
  exit 77
fi
failures=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1 >/dev/null)
  status=$?
  if [ $status -ne 0 ] || [ -n "$warnings" ]; then
    echo "FAIL: $page (groff exit status $status):"
    echo "$warnings"
    failures=$((failures + 1))
  else
    echo "ok: $page"
  fi
done
[ $failures -eq 0 ]
