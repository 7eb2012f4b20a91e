# bash completion for vellzip-cli

_vellzip_cli()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        # Without the bash-completion package: plain words and file names.
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        _filedir() { COMPREPLY=($(compgen -f -- "$cur")); }
    fi

    local commands="lookup find distance radius report export import compact import-zcta"
    local common="--data --csv --json -o --output --help --version"

    case $prev in
        --data)
            _filedir -d
            return
            ;;
        -o | --output)
            _filedir
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "csv fixed" -- "$cur"))
            return
            ;;
        --prefix | --city | --county)
            return
            ;;
    esac

    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --data | -o | --output | --format | --prefix | --city | --county)
                ((i++))
                ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$common" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    case $command in
        find)
            COMPREPLY=($(compgen -W "--prefix --city --county $common" -- "$cur"))
            ;;
        radius)
            COMPREPLY=($(compgen -W "--format $common" -- "$cur"))
            ;;
        report)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$common" -- "$cur"))
            else
                _filedir 'htm?(l)'
            fi
            ;;
        export)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$common" -- "$cur"))
            else
                _filedir exp
            fi
            ;;
        import)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$common" -- "$cur"))
            elif [[ $prev == import ]]; then
                COMPREPLY=($(compgen -W "register census" -- "$cur"))
            else
                _filedir
            fi
            ;;
        import-zcta)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$common" -- "$cur"))
            else
                _filedir '@(zip|shp)'
            fi
            ;;
        *)
            [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$common" -- "$cur"))
            ;;
    esac
} &&
    complete -F _vellzip_cli vellzip-cli
