#!/usr/bin/env bash
# What a Mac runs of the scripts must work with the bash 3.2 that macOS ships. Debian has no bash
# 3.2, so this checks those parts by the rules of 3.2: they parse (bash -n), and they use nothing
# that came with bash 4 or later, nor an array that may be empty under "set -u" (bash 3.2 calls
# "${a[@]}" of an empty array an unbound variable).
# Usage: bash32_lint_test.sh REPOSITORY [FILE...]
set -eu
repo=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
. "$here/macos_region.sh"
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  files=("$repo/scripts/setup" "$repo/scripts/test" "$repo/scripts/run" "$repo/scripts/macos-browser"
    "$repo/scripts/macos-homebrew.sh")
fi

# Each rule: an extended regular expression and what it is.
rules='declare -A|local -A|typeset -A	associative arrays (bash 4.0)
declare -n|local -n|typeset -n	name references (bash 4.3)
declare -g|local -g	global declarations (bash 4.2)
\$\{[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?(,|\^)	case conversion ${var,,} ${var^^} (bash 4.0)
\$\{[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?@[QEPAKaUuLk]\}	${var@X} transformations (bash 4.4)
\$\{[A-Za-z_][A-Za-z0-9_]*\[-[0-9]+\]\}	negative array index (bash 4.3)
\$\{[A-Za-z_][A-Za-z0-9_]*:[^}:]*:-[0-9]	negative substring length (bash 4.2)
(^|[^A-Za-z_])(mapfile|readarray|coproc)([^A-Za-z_]|$)	mapfile, readarray, coproc (bash 4.0)
\[\[ +-v |\[ +-v |test +-v 	the -v test (bash 4.2)
&>>|\|&	&>> and |& (bash 4.0)
;;&|;&( |$)	case fall-through ;& ;;& (bash 4.0)
shopt +-s +(globstar|lastpipe|inherit_errexit|direxpand|globasciiranges)	a shell option bash 3.2 lacks
EPOCHSECONDS|EPOCHREALTIME|BASHPID|BASH_ARGV0	variables of bash 4 or later
wait +-n|read +-N|read +-i	options of bash 4 or later
\{[0-9]+\.\.[0-9]+\.\.[0-9]+\}|\{0[0-9]+\.\.	stepped or zero-padded brace ranges (bash 4.0)
%\([^)]*\)T	printf time formats (bash 4.2)
[A-Za-z_][A-Za-z0-9_]*=\(\)	an empty array (unbound under set -u in bash 3.2 once expanded)'

status=0
for file in "${files[@]}"; do
  region=$(macos_region "$file")
  # Code only: a comment cannot break anything.
  code=$(printf '%s\n' "$region" | sed -E 's/^([0-9]+:)[[:space:]]*#.*$/\1/; s/[[:space:]]+#[^"'"'"']*$//')
  while IFS='	' read -r pattern what; do
    if hits=$(printf '%s\n' "$code" | grep -E -- "$pattern"); then
      while IFS= read -r hit; do
        echo "$file:${hit%%:*}: $what: ${hit#*:}"
      done <<<"$hits"
      status=1
    fi
  done <<<"$rules"
  # An array filled from the arguments is empty without them, unless the line itself makes sure.
  if hits=$(printf '%s\n' "$code" | grep -E '[A-Za-z_][A-Za-z0-9_]*=\("\$@"\)' | grep -v -E '\$# -gt 0|\$# -ne 0'); then
    while IFS= read -r hit; do
      echo "$file:${hit%%:*}: an array that is empty without arguments: ${hit#*:}"
    done <<<"$hits"
    status=1
  fi
  # The part parses on its own (a trailing "fi" closes what the region opened).
  if ! printf '%s\n' "$region" | sed -E 's/^[0-9]+://' | BASH_COMPAT=32 bash -n; then
    echo "$file: the macOS part does not parse"
    status=1
  fi
done
if [[ $status -eq 0 ]]; then echo "macOS parts of ${#files[@]} scripts keep to bash 3.2"; fi
exit $status
