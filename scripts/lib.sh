# Shared by the scripts: where things are, and installing Debian packages
# that are missing (through sudo when not run as root).

root_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$root_dir/build"
odbc_dir="$build_dir/odbc"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs every named package that dpkg does not report as installed.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}" >&2
    if [ -z "${varnel_apt_updated:-}" ]; then
        as_root apt-get update -qq >&2
        varnel_apt_updated=1
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

ensure_i386() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        as_root dpkg --add-architecture i386
        varnel_apt_updated=
    fi
}

# The driver library of an installed ODBC driver package for one
# architecture (x86_64-linux-gnu or i386-linux-gnu).
sqlite_driver() {
    echo "/usr/lib/$1/odbc/libsqlite3odbc.so"
}

# Writes the data sources of the project's own ODBC configuration:
# build/odbc/odbc.ini for both builds, and build/odbc/<preset>/odbcinst.ini
# naming each driver of that build's architecture by its full path.
write_odbc_config() {
    mkdir -p "$odbc_dir/x64" "$odbc_dir/x86"
    cat >"$odbc_dir/odbc.ini" <<INI
[dorvane_test]
Description=embedded SQLite database of the demo
Driver=SQLite3
Database=$build_dir/dorvane_test.db
INI
    local preset arch
    for preset in x64 x86; do
        arch=x86_64-linux-gnu
        [ "$preset" = x86 ] && arch=i386-linux-gnu
        cat >"$odbc_dir/$preset/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC driver, $arch
Driver=$(sqlite_driver $arch)
INI
    done
    if [ -n "$(type -t write_server_sources)" ]; then write_server_sources; fi
}

# Runs a command with the project's ODBC configuration for one preset.
with_odbc_config() {
    local preset=$1
    shift
    ODBCSYSINI="$odbc_dir/$preset" ODBCINI="$odbc_dir/odbc.ini" "$@"
}
