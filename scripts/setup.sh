# Shared set-up for scripts/run and scripts/test: Debian packages, default data, build.
# Sourced, not run. Idempotent: each step does nothing when its result is already there.

VZ_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VZ_BUILD="${VZ_BUILD:-$VZ_ROOT/build}"

VZ_PACKAGES=(
    g++ cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins
    qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
    libsqlite3-dev sqlite3 libturbojpeg0-dev libgif-dev libshp-dev
    tzdata fonts-dejavu-core python3
    xvfb xauth x11-utils imagemagick poppler-utils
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

vz_build() {
    local preset=default
    [ "${CI:-}" = "true" ] && preset=ci
    if [ ! -f "$VZ_BUILD/build.ninja" ]; then
        vz_log "configuring ($preset)"
        cmake --preset "$preset" -S "$VZ_ROOT" -B "$VZ_BUILD" >/dev/null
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
