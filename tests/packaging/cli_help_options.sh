# Sourced by the packaging tests: prints every option that `lettrova-cli --help` lists, one
# a line (such as -m and --mode), from the option column of its help.
cli_help_options() {
  LANG=C.UTF-8 "$1" --help | sed -n 's/^  \(-[^ ].*\)$/\1/p' | sed 's/   *.*//' |
    grep -oE '(^|[ ,])--?[A-Za-z0-9][A-Za-z0-9-]*' | tr -d ' ,' | sort -u
}
