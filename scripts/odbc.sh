# Shared by the scripts that run varnel: the project's own ODBC
# configuration under build/odbc/, the password of the local servers, and
# which configuration serves a data source name. Needs scripts/lib.sh.

[ -n "${root_dir:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

servers_dir="$build_dir/servers"

# The process id of the server that scripts/servers started in DIR, when
# that process still runs the server of DIR (and not some later process
# that got the same number): its command line names the server's data
# folder. Fails when none does.
recorded_pid() {
    local dir=$1 pid data
    [ -f "$dir/server.pid" ] && [ -f "$dir/datadir" ] || return 1
    pid=$(cat "$dir/server.pid")
    data=$(cat "$dir/datadir")
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$data" || return 1
    echo "$pid"
}

# The port of the server NAME (mariadb, postgresql) of build/servers: the
# one its running server recorded, so that a later script reaches the
# server it started whatever the environment says now; else the one
# given (VARNEL_MARIADB_PORT, VARNEL_POSTGRESQL_PORT), else the default. A
# port given that differs from the running server's is an error naming
# both.
server_port_of() {
    local name=$1 given=$2 default=$3 variable=$4 dir="$servers_dir/$1" running
    if recorded_pid "$dir" >/dev/null && [ -r "$dir/port" ]; then
        running=$(cat "$dir/port")
        if [ -n "$given" ] && [ "$given" != "$running" ]; then
            echo "$variable=$given, but the $name server of $dir runs on port $running: unset it, or scripts/servers down $name first" >&2
            return 1
        fi
        echo "$running"
        return 0
    fi
    echo "${given:-$default}"
}
mariadb_port=$(server_port_of mariadb "${VARNEL_MARIADB_PORT:-}" 33306 VARNEL_MARIADB_PORT) || exit 2
postgresql_port=$(server_port_of postgresql "${VARNEL_POSTGRESQL_PORT:-}" 35432 VARNEL_POSTGRESQL_PORT) || exit 2

# The project's data sources. The embedded SQLite one is what scripts/demo
# and scripts/compare run without a DSN; dorvane_test, varnel's default,
# is left to the user's own configuration.
sqlite_dsn=varnel-sqlite
mariadb_dsn=varnel-mariadb
postgresql_dsn=varnel-postgresql
# The same server through the same driver, with the driver's option that
# describes bool as SQL_BIT instead of SQL_VARCHAR (BoolsAsChar=0).
postgresql_bools_dsn=varnel-postgresql-bools
# The same server through psqlODBC's Unicode driver, psqlodbcw.so: the
# driver manager maps varnel's narrow calls onto its wide ones.
postgresql_unicode_dsn=varnel-postgresql-unicode
sqlite_db="$build_dir/varnel-sqlite.db"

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
postgresql_unicode_driver() {
    echo "/usr/lib/$1/odbc/psqlodbcw.so"
}

# Writes the data sources of the project's own ODBC configuration:
# build/odbc/odbc.ini for both builds, and build/odbc/<preset>/odbcinst.ini
# naming each driver of that build's architecture by its full path.
write_odbc_config() {
    mkdir -p "$odbc_dir/x64" "$odbc_dir/x86"
    cat >"$odbc_dir/odbc.ini" <<INI
[$sqlite_dsn]
Description=embedded SQLite database of the demo
Driver=SQLite3
Database=$sqlite_db

[$mariadb_dsn]
Description=local MariaDB server of scripts/servers
Driver=MariaDB
Server=127.0.0.1
Port=$mariadb_port
Database=varnel

[$postgresql_dsn]
Description=local PostgreSQL server of scripts/servers
Driver=PostgreSQL
Servername=127.0.0.1
Port=$postgresql_port
Database=varnel

[$postgresql_bools_dsn]
Description=local PostgreSQL server of scripts/servers, bool described as a bit
Driver=PostgreSQL
Servername=127.0.0.1
Port=$postgresql_port
Database=varnel
BoolsAsChar=0

[$postgresql_unicode_dsn]
Description=local PostgreSQL server of scripts/servers, through psqlODBC's Unicode driver
Driver=PostgreSQL Unicode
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

[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode), $arch
Driver=$(postgresql_unicode_driver $arch)
INI
    done
}

# The password of the local servers: the one they were set up with, which
# scripts/servers keeps readable by its owner only; VARNEL_PASSWORD before
# the first `up`. Fails, saying so, before the first `up` without it.
server_password() {
    if [ -r "$servers_dir/password" ]; then
        cat "$servers_dir/password"
    elif [ -n "${VARNEL_PASSWORD+set}" ]; then
        printf '%s' "$VARNEL_PASSWORD"
    else
        echo "no password yet: run scripts/servers up" >&2
        return 1
    fi
}

# The DSN of the project's local server NAME (mariadb, postgresql).
server_dsn() {
    case "$1" in
    mariadb) echo "$mariadb_dsn" ;;
    postgresql) echo "$postgresql_dsn" ;;
    esac
}

is_project_dsn() {
    case "$1" in
    "$sqlite_dsn" | "$mariadb_dsn" | "$postgresql_dsn" | "$postgresql_bools_dsn" | "$postgresql_unicode_dsn") return 0 ;;
    *) return 1 ;;
    esac
}

# The ODBCSYSINI of the user's configuration for one preset: for the x86
# build, VARNEL_ODBCSYSINI_X86 when it is set.
user_odbcsysini() {
    if [ "$1" = x86 ] && [ -n "${VARNEL_ODBCSYSINI_X86:-}" ]; then
        echo "$VARNEL_ODBCSYSINI_X86"
    else
        echo "${ODBCSYSINI:-}"
    fi
}

# Runs a command in the user's ODBC configuration of one preset.
in_user_config() {
    local preset=$1 sysini
    shift
    sysini=$(user_odbcsysini "$preset")
    if [ -n "$sysini" ]; then
        ODBCSYSINI=$sysini "$@"
    else
        "$@"
    fi
}

# Whether the user's ODBC configuration of a preset defines the data source
# (ODBCINI or ~/.odbc.ini, and the odbc.ini of ODBCSYSINI or /etc, as
# unixODBC resolves them; names compare without regard to case, as
# unixODBC's do). Without odbcinst nothing counts as defined.
user_defines_dsn() {
    local preset=$1 dsn=$2
    in_user_config "$preset" odbcinst -q -s 2>/dev/null | grep -qixF -- "[$dsn]"
}

# Which configuration serves DSN in a preset's run: "user" for any name
# the user's configuration defines, "project" for the project's own names
# that it doesn't, "user" for any other.
route_of() {
    local preset=$1 dsn=$2
    if is_project_dsn "$dsn" && ! user_defines_dsn "$preset" "$dsn"; then
        echo project
    else
        echo user
    fi
}

# Runs a command of one preset against one data source through the
# configuration ROUTE names: run_for_dsn PRESET ROUTE DSN COMMAND...
# "project" takes build/odbc/, and the local servers' password goes into
# the command's environment as VARNEL_PASSWORD, never into an argument
# list; "user" takes the configuration in force (in_user_config). Fails
# when the servers have no password yet.
run_for_dsn() {
    local preset=$1 route=$2 dsn=$3
    shift 3
    if [ "$route" = user ]; then
        in_user_config "$preset" "$@"
        return
    fi
    if [ "$dsn" = "$sqlite_dsn" ]; then
        ODBCSYSINI="$odbc_dir/$preset" ODBCINI="$odbc_dir/odbc.ini" "$@"
        return
    fi
    local password
    password=$(server_password) || return 1
    ODBCSYSINI="$odbc_dir/$preset" ODBCINI="$odbc_dir/odbc.ini" VARNEL_PASSWORD=$password "$@"
}

# The value of KEY in the odbcinst -q output on standard input.
ini_value() {
    sed -n -e "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//Ip" | head -n 1
}

# The driver library that DSN names in a preset's configuration through
# ROUTE: its Driver, or the Driver of the odbcinst.ini entry it names.
# Prints nothing when the configuration doesn't say.
driver_file_of() {
    local preset=$1 route=$2 dsn=$3 driver file
    driver=$(run_for_dsn "$preset" "$route" "$dsn" odbcinst -q -s -n "$dsn" 2>/dev/null | ini_value Driver) || true
    [ -n "$driver" ] || return 0
    case "$driver" in
    /*) file=$driver ;;
    *) file=$(run_for_dsn "$preset" "$route" "$dsn" odbcinst -q -d -n "$driver" 2>/dev/null | ini_value Driver) || true ;;
    esac
    [ -n "$file" ] && echo "$file"
}

# The width of an ELF file, 32 or 64; nothing for any other file.
elf_width() {
    [ -r "$1" ] && [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ] || return 0
    case "$(od -An -tu1 -j4 -N1 "$1" | tr -d ' ')" in
    1) echo 32 ;;
    2) echo 64 ;;
    esac
}

# One line on standard error, before a run, when the driver that DSN names
# is an ELF of the other width than the preset's build: the driver manager
# would answer only that it can't open the file.
width_hint() {
    local program=$1 preset=$2 route=$3 dsn=$4 file width build=64
    [ "$preset" = x86 ] && build=32
    file=$(driver_file_of "$preset" "$route" "$dsn")
    [ -n "$file" ] || return 0
    width=$(elf_width "$file")
    [ -n "$width" ] && [ "$width" != "$build" ] || return 0
    if [ "$preset" = x86 ]; then
        echo "$program: $dsn: the driver $file is $width-bit, the x86 build $build-bit:" \
            "set VARNEL_ODBCSYSINI_X86 to a folder whose odbcinst.ini names the i386 driver" >&2
    else
        echo "$program: $dsn: the driver $file is $width-bit, the x64 build $build-bit:" \
            "the x64 runs need an odbcinst.ini (ODBCSYSINI) that names the amd64 driver" >&2
    fi
}
