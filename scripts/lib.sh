# Shared by the scripts: where things are, and installing Debian packages
# that are missing (through sudo when not run as root). scripts/odbc.sh
# holds the ODBC configuration and which data source goes where.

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

# The Debian packages of each purpose. The ones that depend on the build
# have a name per preset (probe-x64, probe-x86); packages for the 32-bit
# build end in ":i386". Each script names the purposes it serves, so that
# nothing relies on what another script installed.
packages_of() {
    case "$1" in
    probe-x64) echo g++ cmake ninja-build unixodbc-dev odbcinst ;;
    probe-x86) echo g++ g++-multilib cmake ninja-build unixodbc-dev:i386 odbcinst ;;
    probe-x64-asan) packages_of probe-x64 ;;
    sqlite-x64 | sqlite-x64-asan) echo libsqliteodbc ;;
    sqlite-x86) echo libsqliteodbc:i386 ;;
    tools-x64 | tools-x64-asan) echo libcli11-dev libfmt-dev nlohmann-json3-dev ;;
    tools-x86) echo libcli11-dev libfmt-dev:i386 nlohmann-json3-dev ;;
    tests-x64 | tests-x64-asan) echo libgtest-dev nlohmann-json3-dev sqlite3 diffutils valgrind libxml2-utils strace ;;
    tests-x86) echo libgtest-dev:i386 nlohmann-json3-dev sqlite3 diffutils valgrind libc6-dbg:i386 libxml2-utils gcc-multilib ;;
    servers) echo mariadb-server mariadb-client odbc-mariadb postgresql odbc-postgresql odbc-postgresql:i386 \
        libmariadb3:i386 unixodbc ;;
    browser) echo chromium ;;
    static-checks) echo clang-format clang-tidy cppcheck git ;;
    bench) echo time valgrind libc6-dbg:i386 gcc gcc-multilib strace linux-perf ;;
    fresh-root) echo debootstrap ;;
    # The Windows builds: MinGW-w64's cross compilers for both widths, and
    # Wine for both, whose odbc32 reaches the host's unixODBC of its width;
    # the package wine gives /usr/bin/wine, which a user runs the zips with.
    probe-win64) echo g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 cmake ninja-build ;;
    probe-win32) echo g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake ninja-build ;;
    tools-win64 | tools-win32) echo libcli11-dev libfmt-dev nlohmann-json3-dev ;;
    windows) echo g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 \
        wine wine64 wine32:i386 libodbc2 libodbc2:i386 ;;
    # scripts/package: zip for the Windows builds; dpkg-deb, dpkg-shlibdeps
    # and dpkg-parsechangelog, help2man for the manual pages and lintian
    # for the Debian packages.
    package) echo zip dpkg-dev file help2man lintian ;;
    *)
        echo "lib.sh: no such purpose: $1" >&2
        return 1
        ;;
    esac
}

# Installs the packages of every purpose named, adding the i386
# architecture first when one of them is for the 32-bit build.
ensure_purposes() {
    local packages=() purpose
    for purpose in "$@"; do
        # shellcheck disable=SC2207
        packages+=($(packages_of "$purpose"))
    done
    # shellcheck disable=SC2207
    packages=($(printf '%s\n' "${packages[@]}" | sort -u))
    case " ${packages[*]} " in *:i386\ *) ensure_i386 ;; esac
    ensure_packages "${packages[@]}"
}

# Whether every package of these purposes is installed.
purposes_installed() {
    local purpose pkg
    for purpose in "$@"; do
        for pkg in $(packages_of "$purpose"); do
            dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$' || return 1
        done
    done
}

# Configures a preset, quietly. The tools and the tests are built when
# the packages they need are installed, and left out otherwise, so that a
# script that installed only the probe's packages still configures.
configure_preset() {
    local preset=$1 tools=OFF tests=OFF
    purposes_installed "tools-$preset" && tools=ON
    case "$preset" in
    win*) ;; # the Linux build of the same width runs its tests under Wine
    *) [ $tools = ON ] && purposes_installed "tests-$preset" "sqlite-$preset" && tests=ON ;;
    esac
    cmake --preset "$preset" -DVARNEL_BUILD_TOOLS="$tools" -DBUILD_TESTING="$tests" >/dev/null
}

cache_dir="$build_dir/cache"

# A TCP port of 127.0.0.1 on which nothing listens now, other than those
# given, from a random one between 20000 and 39999 up.
free_port() {
    local port=$((20000 + RANDOM % 20000)) taken
    while :; do
        taken=
        for other in "$@"; do [ "$other" = "$port" ] && taken=1; done
        if [ -z "$taken" ] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
        port=$((port + 1))
    done
}
