# bash completion for quirno: the options with two hyphens and their values (read from the
# program's own --help, so every option it has is offered), profile names, device paths after
# /COMn= and --port=COMn=, and files for a script.

# The options as --help writes them, one a line: --flow=none|rtscts|xonxoff, --timestamps[=...].
_quirno_synopses() {
    local line word
    "$1" --help 2>/dev/null | while IFS= read -r line; do
        [[ $line == "      --"* ]] || continue
        line=${line#"      "}
        while :; do
            word=${line%% *}
            line=${line#"$word"}
            line=${line# }
            if [[ $word == *, ]]; then
                printf '%s\n' "${word%,}"
            else
                printf '%s\n' "$word"
                break
            fi
        done
    done
}

# The profiles' names, of the file a --profiles-file= before the cursor names.
_quirno_profile_names() {
    local program=$1 word line
    local -a file=()
    for word in $2; do
        [[ $word == --profiles-file=* ]] && file=("$word")
    done
    "$program" "${file[@]}" --profiles 2>/dev/null | while IFS= read -r line; do
        [[ $line == "No profiles in "* ]] || printf '%s\n' "${line%% *}"
    done
}

# Serial devices, then other paths, that begin with $1.
_quirno_devices() {
    local path
    {
        for path in /dev/serial/by-id/* /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
            [[ -e $path && $path == "$1"* ]] && printf '%s\n' "$path"
        done
        compgen -f -- "$1"
    } | awk '!seen[$0]++'
}

# COMn= first, then the device after it.
_quirno_port_values() {
    local value=$1 n
    if [[ $value != *=* ]]; then
        for n in 1 2 3 4 5 6 7 8 9 10 11 12; do
            printf 'COM%s=\n' "$n"
        done
        return
    fi
    local com=${value%%=*}
    _quirno_devices "${value#*=}" | sed "s|^|$com=|"
}

_quirno() {
    local program=${COMP_WORDS[0]}
    program=${program/#\~/$HOME} # the word as typed: a leading ~ is not expanded yet
    local line=${COMP_LINE:0:COMP_POINT}
    local cur=${line##*[[:space:]]}
    local -a candidates=()
    local synopsis option values
    if [[ $cur == --*=* ]]; then
        local name=${cur%%=*} value=${cur#*=}
        while IFS= read -r synopsis; do
            option=${synopsis%%[[=]*}
            [[ $option == "$name" ]] || continue
            values=${synopsis#"$option"}
            values=${values#[}
            values=${values#=}
            values=${values%]}
            case $values in
            NAME) mapfile -t candidates < <(_quirno_profile_names "$program" "$line") ;;
            PATH)
                compopt -o filenames 2>/dev/null
                mapfile -t candidates < <(compgen -f -- "$value")
                ;;
            COMn=PATH) mapfile -t candidates < <(_quirno_port_values "$value") ;;
            *[[:upper:]]*) ;;
            *) IFS='|' read -ra candidates <<<"$values" ;;
            esac
        done < <(_quirno_synopses "$program")
        local candidate
        for candidate in "${candidates[@]}"; do
            [[ $candidate == "$value"* ]] && COMPREPLY+=("$name=$candidate")
        done
    elif [[ $cur == --* ]]; then
        while IFS= read -r synopsis; do
            option=${synopsis%%[[=]*}
            case ${synopsis#"$option"} in
            "") candidates+=("$option") ;;
            "["*) candidates+=("$option" "$option=") ;;
            *) candidates+=("$option=") ;;
            esac
        done < <(_quirno_synopses "$program")
        mapfile -t COMPREPLY < <(compgen -W "${candidates[*]}" -- "$cur")
    elif [[ $cur == /[Cc][Oo][Mm]*=* ]]; then
        local com=${cur%%=*}
        mapfile -t COMPREPLY < <(_quirno_devices "${cur#*=}" | sed "s|^|$com=|")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    # An option that wants its value, and a COMn= that wants its device, go on without a blank.
    if [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
    fi
    # Readline replaces only the text after the last word-break character ('=' and ':' among
    # them), so the replies lose what stands before it.
    local breaks=${COMP_WORDBREAKS//[^=:]/}
    if [[ -n $breaks ]]; then
        local kept=${cur%"${cur##*[$breaks]}"}
        COMPREPLY=("${COMPREPLY[@]#"$kept"}")
    fi
}

complete -F _quirno quirno
