#!/usr/bin/env bash
# Runs the bash completion of lettrova-cli as bash does when Tab is pressed, and checks that the
# bash, zsh and fish completions know every option of the command line.
# Usage: completions_test.sh SOURCE_DIR LETTROVA_CLI
set -euo pipefail
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
source_dir=$(cd "$1" && pwd) cli=$(realpath "$2")
completions=$source_dir/completions
. "$(dirname "$0")/cli_help_options.sh"
. "$completions/lettrova-cli.bash"
failed=0
fail() {
  echo "completions: $*" >&2
  failed=1
}

# complete WORD... : the answers for the last word, sorted, on one line.
complete_words() {
  COMP_WORDS=(lettrova-cli "$@")
  COMP_CWORD=$#
  COMP_LINE="lettrova-cli $*"
  COMP_POINT=${#COMP_LINE}
  _lettrova_cli 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$expected" ] || fail "'lettrova-cli $*' completes to '$got', not '$expected'"
}

[ "$(complete -p lettrova-cli)" = "complete -F _lettrova_cli lettrova-cli" ] ||
  fail "the completion is not registered for lettrova-cli"
expect 'lower proper sentence upper ' -m ''
expect 'proper ' --mode p
expect 'lower proper sentence upper ' --mode =
expect 'sentence ' --mode = s
expect 'lower proper sentence upper ' -q -o out -m ''
expect '--dry-run ' --dry
expect '--encoding ' --enc
expect 'windows-1251 ' --encoding windows-1251

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
touch "$work/file.txt"
cd "$work"
expect 'folder ' -o ''
expect 'file.txt folder ' -m upper ''
expect 'file.txt ' --files-from fi

# Every option the program lists, and every option the man page documents, is completed by all
# three shells.
options=$(cli_help_options "$cli"
          sed -n '/^\*-/p' "$source_dir/man/lettrova-cli.1.scd" | grep -oE '\*-[^*]*\*' |
            grep -oE '(^|[ ,*])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,*')
for option in $(sort -u <<<"$options"); do
  grep -qE -- "(^|[ '])$option( |'|$)" "$completions/lettrova-cli.bash" ||
    fail "bash does not complete $option"
  grep -qE -- "[^a-z-]$option([=+,}[]|$)" "$completions/_lettrova-cli" ||
    fail "zsh does not complete $option"
  if [[ $option == --* ]]; then
    grep -qE -- "-l ${option#--}( |$)" "$completions/lettrova-cli.fish" || fail "fish does not complete $option"
  else
    grep -qE -- "-s ${option#-}( |$)" "$completions/lettrova-cli.fish" || fail "fish does not complete $option"
  fi
done

exit $failed
