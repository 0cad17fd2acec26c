# bash completion for nevi_info                              -*- shell-script -*-
#
# Completes the option words; after -v/-variable the names of the MPI
# library's control variables (of its performance variables or event types
# when -pvars or -events comes first), after -c/-category the names of its
# categories; after -record a command, then the application's own words.
# The names come from the nevi_info being completed, run at completion time,
# so they are those of the MPI library that program is linked with.

# Prints the program named by the command word $1, or fails.
_nevi_info_program()
{
    local word=$1
    if [[ $word == '~'* ]]; then
        # The command word holds the tilde as typed.
        word=${HOME}${word#\~}
    fi
    if [[ $word == */* ]]; then
        [[ -x $word && ! -d $word ]] || return 1
        printf '%s\n' "$word"
    else
        type -P -- "$word"
    fi
}

# Prints the category names, one a line: the category index without its
# heading line.
_nevi_info_categories()
{
    "$1" -c 2>/dev/null | while IFS= read -r line; do
        [[ $line == 'Tessar MPI Library has following environment variable categories:' ]] ||
            printf '%s\n' "$line"
    done
}

# Prints the variable names, hidden ones included, one a line. In the list
# format every entry is the shown name, "  MPI Datatype:", the datatype and
# an empty line; a name is a line without leading blank followed by
# "  MPI Datatype:".
_nevi_info_variables()
{
    NEVI_INFO_SHOW_HIDDEN=1 "$1" -v 2>/dev/null | {
        local line previous=
        while IFS= read -r line; do
            if [[ $line == '  MPI Datatype:' && -n $previous && $previous != [[:space:]]* ]]; then
                printf '%s\n' "$previous"
            fi
            previous=$line
        done
    }
}

# Prints the names of the performance variables (-pvars) or event types
# (-events), one a line: in their list format an entry's name is a line
# without leading blank followed by its first field, "  Class:" or
# "  Elements:".
_nevi_info_objects()
{
    local field='  Class:'
    [[ $2 == -events ]] && field='  Elements:'
    "$1" "$2" -v 2>/dev/null | {
        local line previous=
        while IFS= read -r line; do
            if [[ $line == "$field" && -n $previous && $previous != [[:space:]]* ]]; then
                printf '%s\n' "$previous"
            fi
            previous=$line
        done
    }
}

_nevi_info()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='-v -variable -c -category -a -all -e -expert -h -help -values -find -check -json -version -pvars -events -ranks -changed -init -snapshot -compare -record --help --version'
    COMPREPLY=()
    # Everything after -record's program is the application's: its words are
    # completed as files, never as this program's options.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -record ]] || continue
        local word
        if ((COMP_CWORD == i + 1)); then
            while IFS= read -r word; do COMPREPLY+=("$word"); done < <(compgen -c -- "$cur")
        fi
        while IFS= read -r word; do COMPREPLY+=("$word"); done < <(compgen -f -- "$cur")
        return 0
    done
    # The last of -pvars and -events before the word chooses what -v names.
    local objects=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -pvars || ${COMP_WORDS[i]} == -events ]] && objects=${COMP_WORDS[i]}
    done

    # Every word after -compare that is no option names a snapshot file.
    local compare=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -compare ]] && compare=1
    done
    if [[ -n $compare && $cur != -* ]]; then
        local file
        while IFS= read -r file; do
            COMPREPLY+=("$file")
        done < <(compgen -f -- "$cur")
        return 0
    fi

    # A value never contains '-' (the program takes such a word for an
    # option), so a word that starts with one is always an option word.
    if [[ $cur != -* ]]; then
        local lister=
        case $prev in
            -v | -variable) lister=_nevi_info_variables ;;&
            -v | -variable) [[ -n $objects ]] && lister=_nevi_info_objects ;;
            -c | -category) lister=_nevi_info_categories ;;
        esac
        if [[ -n $lister ]]; then
            local program name
            program=$(_nevi_info_program "${COMP_WORDS[0]}") || return 0
            while IFS= read -r name; do
                [[ -n $name && $name != *-* && $name != *[[:space:]]* && $name == "$cur"* ]] &&
                    COMPREPLY+=("$name")
            done < <("$lister" "$program" ${objects:+"$objects"})
            return 0
        fi
    fi

    local option
    for option in $options; do
        [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
    done
    return 0
}

complete -F _nevi_info nevi_info
