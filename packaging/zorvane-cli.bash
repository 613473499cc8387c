# bash completion for zorvane-cli: commands, options (read from the command's own --help, so they
# never fall behind the program), option values, profile names, media files by type.

# The types the program reads (a test keeps this list equal to the program's).
_zorvane_cli_media='webm|avi|divx|xvid|mpg|mpeg|mpe|mp4v|wmv|asf|mp4|m4v|mov|qt|3gp|3gpp|3g2|3gp2|3ga|mkv|mka|flv|swf|f4v|f4p|f4a|f4b|vob|dat|rm|rmvb|ogm|ogv|amv|dvr-ms|dav|m2ts|mts|wtv|ts|m2t|video|hevc|wav|mp3|ac3|eac3|aac|mpc|mpa|mp1|mp2|m4b|m4p|wma|flac|shn|ape|ogg|oga|m4a|wv|amr|aiff|dts|gsm|qcp|ra|vqf|thd|truehd|true-hd|dtshd|dts-hd|avs|m4r|tta'

_zorvane_cli_files() {
    # Folders (to go into) and the files whose ending matches, in any letter case.
    local cur=$1 pattern=$2 IFS=$'\n' entry lower
    COMPREPLY=()
    for entry in $(compgen -f -- "$cur"); do
        if [[ -d $entry ]]; then
            COMPREPLY+=("$entry/")
        else
            lower=${entry,,}
            [[ $lower =~ \.($pattern)$ ]] && COMPREPLY+=("$entry")
        fi
    done
    compopt -o nospace -o filenames 2>/dev/null
}

_zorvane_cli_profiles() {
    # The saved and shipped profiles by name, as --profile takes them, and profile files.
    local program=$1 cur=$2 folder name IFS=$'\n'
    local names=()
    while read -r folder; do
        case $folder in
        profiles:\ *) folder=${folder#profiles: } ;;
        shared:\ *) folder=${folder#shared: }/profiles ;;
        *) continue ;;
        esac
        for name in "$folder"/*.ini; do
            [[ -f $name ]] && [[ ${name##*/} != __* ]] && names+=("${name##*/}")
        done
    done < <("$program" paths 2>/dev/null)
    COMPREPLY=($(compgen -W "${names[*]}" -- "$cur" | sort -u))
    _zorvane_cli_more_files "$cur" 'ini'
}

_zorvane_cli_more_files() {
    local cur=$1 pattern=$2 saved=("${COMPREPLY[@]}")
    _zorvane_cli_files "$cur" "$pattern"
    COMPREPLY=("${saved[@]}" "${COMPREPLY[@]}")
}

_zorvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local program=${COMP_WORDS[0]} command='' i
    local commands='version paths lang-template info command bitrate-reference convert script watch resume'
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} != -* ]] && command=${COMP_WORDS[i]} && break
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    case $prev in
    --profile)
        _zorvane_cli_profiles "$program" "$cur"
        return ;;
    --output-dir)
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
        return ;;
    --queue | --output | --from)
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
        return ;;
    --start | --end | --duration | --track | --settle) return ;;
    --*)
        # The words an option takes, as the program declares them.
        local words
        words=$("$program" option-values "$command" "$prev" 2>/dev/null)
        if [[ -n $words ]]; then
            COMPREPLY=($(compgen -W "$words" -- "$cur"))
            return
        fi ;;
    esac
    if [[ $cur == -* ]]; then
        local options
        options=$("$program" "$command" --help 2>/dev/null |
            sed -n 's/^ *\(-[a-z], \)\{0,1\}\(--[a-z-]*\).*/\2/p')
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
    info | command | convert | script) _zorvane_cli_files "$cur" "$_zorvane_cli_media" ;;
    watch)
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null ;;
    resume) _zorvane_cli_files "$cur" 'json' ;;
    bitrate-reference) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -F _zorvane_cli zorvane-cli
