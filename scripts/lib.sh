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

servers_dir="$build_dir/servers"
cache_dir="$build_dir/cache"
mariadb_port=${VARNEL_MARIADB_PORT:-33306}
postgresql_port=${VARNEL_POSTGRESQL_PORT:-35432}

# The ODBC driver libraries for one architecture (x86_64-linux-gnu or
# i386-linux-gnu). Debian's MariaDB driver installs for one architecture
# only, so the i386 one comes out of its package into the cache.
sqlite_driver() {
    echo "/usr/lib/$1/odbc/libsqlite3odbc.so"
}
mariadb_driver() {
    if [ "$1" = i386-linux-gnu ]; then
        echo "$cache_dir/odbc-mariadb-i386/usr/lib/i386-linux-gnu/odbc/libmaodbc.so"
    else
        echo "/usr/lib/$1/odbc/libmaodbc.so"
    fi
}
postgresql_driver() {
    echo "/usr/lib/$1/odbc/psqlodbca.so"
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

[mariadb]
Description=local MariaDB server of scripts/servers
Driver=MariaDB
Server=127.0.0.1
Port=$mariadb_port
Database=varnel

[postgresql]
Description=local PostgreSQL server of scripts/servers
Driver=PostgreSQL
Servername=127.0.0.1
Port=$postgresql_port
Database=varnel
INI
    local preset arch
    for preset in x64 x86; do
        arch=x86_64-linux-gnu
        [ "$preset" = x86 ] && arch=i386-linux-gnu
        cat >"$odbc_dir/$preset/odbcinst.ini" <<INI
[SQLite3]
Description=SQLite3 ODBC driver, $arch
Driver=$(sqlite_driver $arch)

[MariaDB]
Description=MariaDB Connector/ODBC, $arch
Driver=$(mariadb_driver $arch)

[PostgreSQL]
Description=PostgreSQL ODBC driver (ANSI), $arch
Driver=$(postgresql_driver $arch)
INI
    done
}

# The password of the local servers: VARNEL_PASSWORD when set, else the one
# that scripts/servers generated and keeps readable by its owner only.
server_password() {
    if [ -n "${VARNEL_PASSWORD+set}" ]; then
        printf '%s' "$VARNEL_PASSWORD"
    elif [ -r "$servers_dir/password" ]; then
        cat "$servers_dir/password"
    else
        echo "no password yet: run scripts/servers up" >&2
        return 1
    fi
}

# Runs a command with the project's ODBC configuration for one preset.
with_odbc_config() {
    local preset=$1
    shift
    ODBCSYSINI="$odbc_dir/$preset" ODBCINI="$odbc_dir/odbc.ini" "$@"
}
