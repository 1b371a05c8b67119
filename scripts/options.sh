# Shared by scripts/demo and scripts/compare: their command line, and the
# file names of a data source's reports.
#
# parse_run_options PROGRAM USAGE EXTRA ARG... reads options anywhere
# before `--` and data source names (every argument after `--` is one),
# and sets:
#   varnel_modes   varnel's mode options, in a fixed order (--portable ...)
#   mode_suffix    those modes as a part of a label: -portable-bindcol
#   user_args      (USER) for --user USER, else empty
#   report_args    varnel-report's options given (EXTRA=compare only)
#   repro          1 for --repro (EXTRA=compare only)
#   dsns           the data source names, in order
# -h and --help print USAGE and exit 0; an unknown option or one without
# its value prints the error and a hint to --help, and exits 2.

run_modes=(--portable --sentinels --bindcol --edges --describe --prepare --arrays --all-types)

usage_error() {
    echo "$1: $2" >&2
    echo "$1: see $1 --help" >&2
    exit 2
}

parse_run_options() {
    local program=$1 usage=$2 extra=$3 mode
    shift 3
    local -A modes_on=()
    user_args=()
    report_args=()
    repro=
    dsns=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --)
            shift
            dsns+=("$@")
            break
            ;;
        -h | --help)
            printf '%s\n' "$usage"
            exit 0
            ;;
        --portable | --sentinels | --bindcol | --edges | --describe | --prepare | --arrays | --all-types) modes_on[$1]=1 ;;
        --user)
            [ $# -ge 2 ] || usage_error "$program" "--user needs a user name"
            user_args=("$2")
            shift
            ;;
        --check | --repro)
            [ "$extra" = compare ] || usage_error "$program" "unknown option: $1"
            if [ "$1" = --repro ]; then repro=1; else report_args+=("$1"); fi
            ;;
        --baseline | --write-baseline | --junit)
            [ "$extra" = compare ] || usage_error "$program" "unknown option: $1"
            [ $# -ge 2 ] || usage_error "$program" "$1 needs a file"
            report_args+=("$1" "$2")
            shift
            ;;
        -?*) usage_error "$program" "unknown option: $1" ;;
        *) dsns+=("$1") ;;
        esac
        shift
    done
    varnel_modes=()
    mode_suffix=
    for mode in "${run_modes[@]}"; do
        if [ -n "${modes_on[$mode]:-}" ]; then
            varnel_modes+=("$mode")
            mode_suffix+=-${mode#--}
        fi
    done
}

# A data source name as a file name: every byte but ASCII letters, digits,
# '.', '_' and '-' as %XX, so that "a/b" is a%2Fb and no two names meet.
file_name_of() {
    local name=$1 out= i c
    local LC_ALL=C
    for ((i = 0; i < ${#name}; i++)); do
        c=${name:i:1}
        case "$c" in
        [A-Za-z0-9._-]) out+=$c ;;
        *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    echo "$out"
}
