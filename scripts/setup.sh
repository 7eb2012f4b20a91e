# shellcheck shell=bash
# Shared set-up for scripts/run and scripts/test: Debian packages, default data, build.
# Sourced, not run. Idempotent: each step does nothing when its result is already there.

VZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# default (build/) or asan (build-asan/); CI=true turns default into ci, where warnings are errors.
VZ_PRESET="${VZ_PRESET:-default}"

VZ_PACKAGES=(
    g++ cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
    qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
    libsqlite3-dev sqlite3 libssl-dev libturbojpeg0-dev libgif-dev libshp-dev
    tzdata fonts-dejavu-core python3
    xvfb xauth x11-utils imagemagick poppler-utils
    cups printer-driver-cups-pdf
    squid apache2-utils
    python3-shapely libzip-dev
    desktop-file-utils appstream shared-mime-info
)

vz_log() { printf '== %s\n' "$*" >&2; }

vz_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

vz_install_packages() {
    local missing=()
    local p
    for p in "${VZ_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    # Node.js may come from elsewhere than Debian (bundling its own npm); only its commands matter.
    command -v node >/dev/null 2>&1 || missing+=(nodejs)
    command -v npm >/dev/null 2>&1 || missing+=(npm)
    if [ "${#missing[@]}" -gt 0 ]; then
        vz_log "installing Debian packages: ${missing[*]}"
        vz_sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive vz_sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

vz_build_data() {
    local out="$VZ_ROOT/data/out"
    local stamp="$out/vellZipMaster.db"
    local newer=""
    if [ -f "$stamp" ]; then
        newer=$(find "$VZ_ROOT/data" -maxdepth 1 -type f \( -name 'build-*' -o -name '*.py' -o -name '*.js' \) \
            -newer "$stamp" | head -n 1)
    fi
    if [ ! -f "$stamp" ] || [ -n "$newer" ]; then
        vz_log "building the default data into data/out"
        "$VZ_ROOT/data/build-default-data" "$out"
    fi
}

# A switch of the build folder's cache as ON or OFF; empty when the folder is not configured.
vz_cache_switch() {
    local value
    value=$(sed -n "s/^$1:[A-Z]*=//p" "$VZ_BUILD/CMakeCache.txt" 2>/dev/null)
    case "${value^^}" in
        "") ;;
        ON | TRUE | YES | Y | 1) echo ON ;;
        *) echo OFF ;;
    esac
}

vz_select_preset() {
    [ "$VZ_PRESET" = default ] && [ "${CI:-}" = "true" ] && VZ_PRESET=ci
    case "$VZ_PRESET" in
        default | ci) VZ_BUILD="${VZ_BUILD:-$VZ_ROOT/build}" ;;
        asan) VZ_BUILD="${VZ_BUILD:-$VZ_ROOT/build-asan}" ;;
        *) vz_log "unknown preset: $VZ_PRESET"; return 1 ;;
    esac
}

vz_build() {
    vz_select_preset
    local sanitize=OFF
    [ "$VZ_PRESET" = asan ] && sanitize=ON
    # A folder configured earlier is kept as it is, except that CI always builds with warnings as
    # errors (a CI run may reuse a build/ configured with the default preset) and a sanitizer build
    # never shares a folder with a plain one.
    if [ ! -f "$VZ_BUILD/build.ninja" ] || [ "$(vz_cache_switch VELLZIP_SANITIZE)" != "$sanitize" ] ||
        { [ "$VZ_PRESET" = ci ] && [ "$(vz_cache_switch VELLZIP_WERROR)" != ON ]; }; then
        vz_log "configuring ($VZ_PRESET) in $VZ_BUILD"
        cmake --preset "$VZ_PRESET" -S "$VZ_ROOT" -B "$VZ_BUILD" >/dev/null
    fi
    vz_log "building"
    cmake --build "$VZ_BUILD" -j "$(nproc)"
}

vz_runtime_env() {
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/vellzip-runtime-$(id -u)}"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    [ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
    return 0
}

vz_setup() {
    vz_install_packages
    vz_build_data
    vz_build
    vz_runtime_env
}
