# bash completion for lettrova-cli                                     -*- shell-script -*-

_lettrova_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--mode=" arrives as "--mode" "=" "": complete the value of the word before the "=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()

    case $prev in
        -m | --mode)
            mapfile -t COMPREPLY < <(compgen -W 'upper lower proper sentence' -- "$cur")
            return
            ;;
        -o | --output)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --files-from)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        -j | --jobs)
            mapfile -t COMPREPLY < <(compgen -W "$(seq 1 "$(nproc 2>/dev/null || echo 4)")" -- "$cur")
            return
            ;;
        --encoding)
            mapfile -t COMPREPLY < <(compgen -W 'windows-1250 windows-1251 windows-1252
                windows-1253 windows-1254 windows-1255 windows-1256 windows-1257 windows-1258
                cp874 shift_jis euc-jp gbk gb18030 big5 euc-kr koi8-r koi8-u iso-8859-1
                iso-8859-2 iso-8859-5 iso-8859-7 iso-8859-9 iso-8859-15' -- "$cur")
            return
            ;;
        --locale)
            mapfile -t COMPREPLY < <(compgen -W "$(locale -a 2>/dev/null)" -- "$cur")
            return
            ;;
        -e | --ext | -b | --backup | --include | --exclude)
            return # free text
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-m --mode -o --output -i --in-place -b --backup
            -t --keep-tree -k --keep-format -e --ext --include --exclude --files-from
            -n --dry-run --diff -0 --null --binary -j --jobs --preserve-times --encoding
            --locale -q --quiet -h --help --help-all -v --version' -- "$cur")
        return
    fi
    # Files and folders to convert.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _lettrova_cli lettrova-cli
