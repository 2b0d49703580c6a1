#!/usr/bin/env bash
# Renders the man pages as a reader sees them, with every groff warning on, and checks that
# lettrova-cli(1) covers what the command line offers.
# Usage: man_pages_test.sh MAN_BUILD_DIR BASH_COMPLETION LETTROVA_CLI
set -euo pipefail
export LANG=C.UTF-8 MANWIDTH=80
unset LC_ALL LC_CTYPE
man_dir=$1 cli=$3
. "$(dirname "$0")/cli_help_options.sh"
failed=0
fail() {
  echo "man pages: $*" >&2
  failed=1
}

for page in lettrova.1 lettrova-cli.1 lettrova.1.gz lettrova-cli.1.gz; do
  warnings=$(man --warnings=all -l "$man_dir/$page" 2>&1 >/dev/null) || fail "$page does not render"
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
done
# man formats with the mandoc macros, which pass unknown requests silently; plain man macros
# name them.
for page in lettrova.1 lettrova-cli.1; do
  warnings=$(groff -man -Tutf8 -wall -z "$man_dir/$page" 2>&1) || fail "groff rejects $page"
  [ -z "$warnings" ] || fail "$page has groff warnings: $warnings"
done

text=$(man -l "$man_dir/lettrova-cli.1" 2>/dev/null | col -b)
for section in SYNOPSIS OPTIONS FILTER ENCODING 'EXIT STATUS' EXAMPLES 'SEE ALSO'; do
  grep -qx "$section" <<<"$text" || fail "lettrova-cli(1) has no $section section"
done
# Every option the program lists has its own entry (an indented line that starts with it).
while read -r option; do
  grep -qE "^ {7}(-[A-Za-z0-9], )?$option( |,|$)" <<<"$text" ||
    fail "lettrova-cli(1) has no entry for $option"
done < <(cli_help_options "$cli")
for status in 0 1 2; do
  grep -qx " *$status" <<<"$text" || fail "lettrova-cli(1) does not explain exit status $status"
done
# The legacy code page comes from the locale variables, in this order.
grep -q 'LC_ALL, else' <<<"$text" || fail "lettrova-cli(1) does not say where the code page comes from"
grep -q '^       lettrova-cli ' <<<"$text" || fail "lettrova-cli(1) shows no example command"

exit $failed
