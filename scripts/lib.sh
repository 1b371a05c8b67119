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
    # The 32-bit Wine runs only where i386 programs do.
    probe-win64) echo g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 cmake ninja-build ;;
    probe-win32) echo g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake ninja-build ;;
    tools-win64 | tools-win32) echo libcli11-dev libfmt-dev nlohmann-json3-dev ;;
    windows-x64) echo g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 libodbc2 ;;
    windows-x86) echo g++-mingw-w64-i686 binutils-mingw-w64-i686 wine32:i386 libodbc2:i386 ;;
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

# Configures a preset, quietly: configure_preset PRESET [CMAKE_ARG...].
# The tools and the tests are built when the packages they need are
# installed, and left out otherwise, so that a script that installed only
# the probe's packages still configures.
configure_preset() {
    local preset=$1 tools=OFF tests=OFF
    shift
    purposes_installed "tools-$preset" && tools=ON
    case "$preset" in
    win*) ;; # the Linux build of the same width runs its tests under Wine
    *) [ $tools = ON ] && purposes_installed "tests-$preset" "sqlite-$preset" && tests=ON ;;
    esac
    cmake --preset "$preset" -DVARNEL_BUILD_TOOLS="$tools" -DBUILD_TESTING="$tests" "$@" >/dev/null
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

# --- i386 programs on this host -----------------------------------------
#
# A 64-bit kernel may run no i386 programs (built without IA32 emulation,
# or booted with ia32_emulation=0); then only an emulator that binfmt_misc
# hands them to (qemu-user's) runs them, many times slower. The scripts
# ask i386_support, and never guess from uname.

# The smallest i386 Linux program: an ELF header, one loadable segment,
# and xor ebx,ebx; mov bl,42; mov eax,1; int 0x80, the exit system call
# with status 42.
i386_probe_program='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00'\
'\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00'\
'\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5f\x00\x00\x00\x5f\x00\x00\x00'\
'\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\xb3\x2a\xb8\x01\x00\x00\x00\xcd\x80'

# binfmt_misc's record of an i386 emulator, as qemu's own registration
# script writes it: the ELF header of an i386 program or library, masked.
i386_binfmt_name=qemu-i386
i386_binfmt_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_binfmt_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
binfmt_dir=/proc/sys/fs/binfmt_misc

# The enabled binfmt_misc entry that takes i386 programs, if any: its
# file. An entry takes precedence over the kernel's own i386 support.
i386_binfmt_entry() {
    local entry magic
    [ "$(cat "$binfmt_dir/status" 2>/dev/null)" = enabled ] || return 1
    for entry in "$binfmt_dir"/*; do
        case "${entry##*/}" in status | register) continue ;; esac
        [ "$(head -n 1 "$entry" 2>/dev/null)" = enabled ] || continue
        magic=$(sed -n 's/^magic //p' "$entry")
        # The ELF magic, 32-bit little-endian, and e_machine 3 (i386).
        [[ $magic == 7f454c460101* ]] && [ "${magic:36:4}" = 0300 ] && { echo "$entry"; return 0; }
    done
    return 1
}

# How this host runs i386 programs. Sets i386_mode to native, emulated
# (through a binfmt_misc entry) or no, and i386_why to a phrase that
# says why; returns 0 unless "no". VARNEL_TEST_NO_32BIT=1 makes the
# answer "no", for the tests of what the scripts do then.
i386_support() {
    local probe status=0 entry
    i386_mode=no
    if [ "${VARNEL_TEST_NO_32BIT:-}" = 1 ]; then
        i386_why="VARNEL_TEST_NO_32BIT=1 says it runs none"
        return 1
    fi
    # In build/, not /tmp, which may be mounted noexec: what the build
    # writes there runs from build/ too.
    mkdir -p "$build_dir"
    probe=$(mktemp "$build_dir/.i386-probe.XXXXXX")
    printf "$i386_probe_program" >"$probe"
    chmod 0755 "$probe"
    "$probe" 2>/dev/null || status=$?
    rm -f "$probe"
    if [ $status -ne 42 ]; then
        i386_why="its kernel runs no i386 programs (exit status $status)"
        return 1
    fi
    if entry=$(i386_binfmt_entry); then
        i386_mode=emulated
        i386_why="through binfmt_misc's ${entry##*/}: $(sed -n 's/^interpreter //p' "$entry")"
    else
        i386_mode=native
        i386_why="its kernel runs them"
    fi
}

# The line that says how to let a host that can't run i386 programs run
# them: for a script's one-line refusal.
i386_remedy="as root, scripts/emulate-i386 registers qemu-user-static's i386 emulator"
