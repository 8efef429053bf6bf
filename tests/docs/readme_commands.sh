#!/usr/bin/env bash
# Runs the folix and folix-preview commands of the README's sh code blocks,
# as a reader would paste them, and checks each against what the table says
# it does: exit status, the lines it shows, the files it writes.
#
#   readme_commands.sh README TABLE BUILD_DIR
#
# The commands run one after the other in one scratch folder that holds a
# copy of examples/ and an empty build/ (as a fresh checkout has after its
# first configure), with ./build/ in them standing for BUILD_DIR. A command
# that begins with cmake build steps chained by && runs from its first
# command after them (the build is the one under test). Standard input is
# /dev/null unless the command pipes its own.
#
# The table (see the TABLE file itself) is keyed by the exact README text
# of each command; a README command missing from the table, or a table
# command missing from the README, fails the test, so the two stay in step.
# Exit status 77 (skipped) when every check that ran passed but folix-preview
# was not built, so its commands could not run.
set -uo pipefail
set -f

readme=$1
table=$2
build=$(cd "$3" && pwd)
source_dir=$(cd "$(dirname "$readme")" && pwd)

failures=0
skipped_preview=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# --- The README's commands -------------------------------------------------

# Every line of every ```sh block (continuation lines joined), in order,
# and the commands of the quick start's (the first sh block of that section).
# The plain ``` blocks are kept too: the screens and transcripts it shows.
readme_lines=()
plain_blocks=()
plain=""
in_plain=0
quick_start_lines=()
in_block=0
section=""
blocks_in_section=0
pending=""
while IFS= read -r line || [ -n "$line" ]; do
  if [ $in_plain -eq 1 ]; then
    if [ "$line" = '```' ]; then
      plain_blocks+=("$plain")
      in_plain=0
    else
      plain+="$line"$'\n'
    fi
    continue
  fi
  if [ $in_block -eq 0 ]; then
    case $line in
      '```') in_plain=1; plain="" ;;
      '## '*) section=${line#'## '}; blocks_in_section=0 ;;
      '```sh') in_block=1; blocks_in_section=$((blocks_in_section + 1)) ;;
    esac
    continue
  fi
  if [ "$line" = '```' ]; then
    in_block=0
    continue
  fi
  if [[ $line == *\\ ]]; then
    pending+="${line%\\}"
    continue
  fi
  if [ -n "$pending" ]; then
    line="$pending${line#"${line%%[! ]*}"}"
    pending=""
  fi
  [ -n "$line" ] || continue
  readme_lines+=("$line")
  if [ "$section" = "Quick start" ] && [ $blocks_in_section -eq 1 ] && [[ $line != '#'* ]]; then
    quick_start_lines+=("$line")
  fi
done <"$readme"

# A folix or folix-preview command: it runs that program, named by a path
# anywhere on the line or by its bare name where a command starts (so that
# "--target folix" is not one).
runs_folix() {
  local word previous="|"
  for word in $1; do
    [[ $word == '#'* ]] && return 1
    case ${word##*/} in
      folix | folix-preview)
        if [[ $word == */* ]]; then return 0; fi
        case $previous in '|' | '||' | '&&' | ';') return 0 ;; esac
        ;;
    esac
    previous=$word
  done
  return 1
}

# --- The table ---------------------------------------------------------------

declare -A expect      # command -> its expectation lines, newline-separated
table_commands=()      # in table order
table_quick_start=()   # the commands marked quick-start, in table order
current=""
while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    '' | '#'*) continue ;;
    '$ '*)
      current=${line#'$ '}
      if [ -n "${expect[$current]+set}" ]; then
        fail "table: command listed twice: $current"
      fi
      expect[$current]=""
      table_commands+=("$current")
      ;;
    quick-start)
      table_quick_start+=("$current")
      ;;
    *)
      if [ -z "$current" ]; then
        fail "table: expectation before any command: $line"
      else
        expect[$current]+="$line"$'\n'
      fi
      ;;
  esac
done <"$table"

# --- The two in step ---------------------------------------------------------

for line in "${readme_lines[@]}"; do
  if runs_folix "$line" && [ -z "${expect[$line]+set}" ]; then
    fail "README command not in the table: $line"
  fi
done
for command in "${table_commands[@]}"; do
  found=0
  for line in "${readme_lines[@]}"; do
    if [ "$line" = "$command" ]; then found=1; break; fi
  done
  [ $found -eq 1 ] || fail "table command not in the README: $command"
done
if [ "${quick_start_lines[*]-}" != "${table_quick_start[*]-}" ] ||
   [ ${#quick_start_lines[@]} -ne ${#table_quick_start[@]} ]; then
  fail "the quick start's commands are not the table's quick-start ones"
  printf '  README: %s\n' "${quick_start_lines[@]}"
  printf '  table:  %s\n' "${table_quick_start[@]}"
fi

# --- Running them ------------------------------------------------------------

scratch=$(mktemp -d "${TMPDIR:-/tmp}/folix-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$source_dir/examples" "$scratch/examples"
mkdir "$scratch/build"
# The configuration file of whoever runs the test stays out of it.
export XDG_CONFIG_HOME="$scratch/.config"
unset FOLIX_CONFIG

# The checks of one expectation line against the run in $scratch, whose
# exit status is $status and whose outputs are in $scratch/.out, .err.
check() {
  local command=$1 verb=$2 arg=$3 file text
  local out="$scratch/.out" err="$scratch/.err"
  case $verb in
    status)
      [ "$status" = "$arg" ] || fail "$command: exit status $status, not $arg"
      ;;
    stdout)
      [ "$(cat "$out")" = "$arg" ] || fail "$command: standard output is not just '$arg' but:$(printf '\n'; cat "$out")"
      ;;
    line)
      grep -qxF -- "$arg" "$out" || fail "$command: no line '$arg' in:$(printf '\n'; cat "$out")"
      ;;
    no-line)
      ! grep -qxF -- "$arg" "$out" || fail "$command: line '$arg' shown"
      ;;
    last)
      text=$(grep -v '^[[:space:]]*$' "$out" | tail -n 1)
      [ "$text" = "$arg" ] || fail "$command: last line is '$text', not '$arg'"
      ;;
    shown)
      # The README shows this very output, byte for byte, in a ``` block.
      local block found=0
      text=$(cat "$out"; echo .)
      text=${text%.}
      for block in "${plain_blocks[@]}"; do
        if [ "$block" = "$text" ]; then found=1; break; fi
      done
      [ $found -eq 1 ] || fail "$command: the README shows no block equal to its output:$(printf '\n'; cat "$out")"
      ;;
    stderr)
      [ "$(cat "$err")" = "$arg" ] || fail "$command: standard error is not '$arg' but:$(printf '\n'; cat "$err")"
      ;;
    pcl)
      file="$scratch/$arg"
      if [ ! -f "$file" ]; then
        fail "$command: no file $arg"
      elif [ "$(head -c 2 "$file" | od -An -tx1 | tr -d ' \n')" != "1b45" ] ||
           [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" != "1b45" ]; then
        fail "$command: $arg does not begin and end with the printer reset ESC E"
      fi
      ;;
    begins)
      # TEXT with printf's backslash escapes: \e for ESC.
      file=${arg%% *}
      text=$(printf '%b' "${arg#* }" | od -An -tx1 | tr -d ' \n')
      if [ ! -f "$scratch/$file" ]; then
        fail "$command: no file $file"
      elif [ "$(head -c $((${#text} / 2)) "$scratch/$file" | od -An -tx1 | tr -d ' \n')" != "$text" ]; then
        fail "$command: $file does not begin with ${arg#* }"
      fi
      ;;
    has | lacks)
      file=${arg%% *}
      text=$(printf '%b' "${arg#* }")
      if [ ! -f "$scratch/$file" ]; then
        fail "$command: no file $file"
      elif LC_ALL=C grep -qaF -- "$text" "$scratch/$file"; then
        [ "$verb" = has ] || fail "$command: $file holds '${arg#* }'"
      else
        [ "$verb" = lacks ] || fail "$command: $file lacks '${arg#* }'"
      fi
      ;;
    pdf)
      file="$scratch/${arg%% *}"
      local pages=${arg#* }
      if [ "$(head -c 5 "$file" 2>/dev/null)" != "%PDF-" ]; then
        fail "$command: ${arg%% *} is not a PDF"
      elif command -v pdfinfo >/dev/null 2>&1; then
        text=$(pdfinfo "$file" | sed -n 's/^Pages: *//p')
        [ "$text" = "$pages" ] || fail "$command: ${arg%% *} has $text pages, not $pages"
      fi
      ;;
    side)
      # side FILE N REGEX: a line of side N of the PDF, laid out as printed
      # (left half before right), matches the extended REGEX.
      local rest=${arg#* } n
      file="$scratch/${arg%% *}"
      n=${rest%% *}
      text=${rest#* }
      if ! command -v pdftotext >/dev/null 2>&1; then
        echo "SKIP (no pdftotext): $command: side $arg"
        skipped_preview=1
      elif ! grep -qE -- "$text" <<<"$(pdftotext -f "$n" -l "$n" -layout "$file" - 2>&1)"; then
        fail "$command: side $n of ${arg%% *} has no line matching '$text'"
      fi
      ;;
    pngs)
      local dir="$scratch/${arg%% *}" count=${arg#* } i name
      local listed
      listed=$(ls "$dir" 2>/dev/null | tr '\n' ' ')
      local wanted=""
      for ((i = 1; i <= count; i++)); do wanted+=$(printf 'side-%03d.png ' "$i"); done
      [ "$listed" = "$wanted" ] || fail "$command: ${arg%% *} holds '$listed', not '$wanted'"
      for name in $wanted; do
        [ "$(head -c 4 "$dir/$name" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = "89504e47" ] ||
          fail "$command: $name is not a PNG"
      done
      ;;
    no-file)
      [ ! -e "$scratch/$arg" ] || fail "$command: $arg was written"
      ;;
    *)
      fail "table: unknown expectation '$verb' for $command"
      ;;
  esac
}

ran=0
for line in "${readme_lines[@]}"; do
  [ -n "${expect[$line]+set}" ] || continue
  command=$line
  # The build steps in front are the reader's; the build under test is ours.
  while [[ $command == cmake\ * && $command == *' && '* ]]; do
    command=${command#*' && '}
  done
  command=${command//.\/build\//$build/}
  if [[ $command == *folix-preview* ]] && [ ! -x "$build/src/preview/folix-preview" ]; then
    echo "SKIP (folix-preview not built): $line"
    skipped_preview=1
    continue
  fi
  if grep -qx 'not-run' <<<"${expect[$line]}"; then
    continue
  fi
  grep -q '^status ' <<<"${expect[$line]}" || fail "table: no exit status for $line"
  (cd "$scratch" && CI=true timeout 60 bash -c "$command" </dev/null >"$scratch/.out" 2>"$scratch/.err")
  status=$?
  ran=$((ran + 1))
  stderr_expected=0
  while IFS= read -r expectation; do
    [ -n "$expectation" ] || continue
    verb=${expectation%% *}
    arg=""
    [[ $expectation == *' '* ]] && arg=${expectation#* }
    [ "$verb" = stderr ] && stderr_expected=1
    check "$line" "$verb" "$arg"
  done <<<"${expect[$line]}"
  if [ $stderr_expected -eq 0 ] && [ -s "$scratch/.err" ]; then
    fail "$line: wrote to standard error:$(printf '\n'; cat "$scratch/.err")"
  fi
done

echo "$ran README commands run, $failures failures"
[ $failures -eq 0 ] || exit 1
[ $skipped_preview -eq 0 ] || exit 77
exit 0
