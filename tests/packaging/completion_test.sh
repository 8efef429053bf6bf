#!/usr/bin/env bash
# The bash completion script offers what a user types next: the options,
# file names, and the print server's queues (a stand-in lpstat names two).
#
#   completion_test.sh SCRIPT
set -uo pipefail

script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/folix-completion.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/docs"
printf '#!/bin/sh\nprintf "office\\nlab\\n"\n' >"$scratch/bin/lpstat"
chmod +x "$scratch/bin/lpstat"
touch "$scratch/notes.txt" "$scratch/other.prn" "$scratch/docs/a.txt"
cd "$scratch" || exit 1
export PATH="$scratch/bin:$PATH"
COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
# shellcheck source=/dev/null
source "$script"

failures=0
# expect LINE REPLY...: completing at the end of LINE offers exactly REPLY.
expect() {
  local typed=$1
  shift
  COMP_LINE=$typed COMP_POINT=${#typed}
  COMPREPLY=()
  _folix
  local got wanted
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  wanted=$(printf '%s\n' "$@" | sort)
  if [ "$got" != "$wanted" ]; then
    echo "FAIL: '$typed' offers [${COMPREPLY[*]}], not [$*]"
    failures=$((failures + 1))
  fi
}

expect "folix --du" --duplex
expect "folix notes.txt --pa" --page-numbers
expect "folix --no-d" --no-date --no-duplex
expect "folix --ou" --output=
expect "folix --sect" --sections
expect "folix --seco" --second-pass=
# Slash options beside the paths (none at the root of that name).
expect "folix notes.txt /P" /P
expect "folix notes.txt /B" /B
expect "folix no" notes.txt
expect "folix docs/" docs/a.txt
expect "folix notes.txt -d " lab office
expect "folix notes.txt -P o" office
expect "folix notes.txt --printer=" lab office
expect "folix notes.txt --printer=l" lab
expect "folix notes.txt -o " lp: LPT1 LPT2 bin docs notes.txt other.prn
expect "folix notes.txt -o lp:" lab office
expect "folix notes.txt -o lp:o" office
expect "folix notes.txt --output=o" other.prn
expect "folix notes.txt --output=lp:l" lab
expect "folix notes.txt -o L" LPT1 LPT2

echo "completion: $failures failures"
[ $failures -eq 0 ]
