#!/usr/bin/env bash
# Installs a build into a temporary root and starts the installed program from there, as a user's
# first start: fresh home, no VELLZIP_* variables. With a Debian package made by scripts/package
# (build-package/vellzip_*.deb), the same again from the package's files.
#   check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
BUILD="$1"
SOURCE="$2"
ID=org.vellzip.Manager
TMP="$(mktemp -d /tmp/vz-install-check-XXXXXX)"
trap 'rm -rf "$TMP"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { [ -e "$1" ] || fail "missing: ${1#"$TMP"/}"; }

# The desktop files of an installed tree: present, valid, and naming what is there.
check_tree() {
    local usr="$1"
    need "$usr/bin/vellzip"
    need "$usr/bin/vellzip-cli"
    need "$usr/share/vellzip/resources/templates/details.htm"
    need "$usr/share/vellzip/resources/Reports/ZipCodesByState.rpt"
    need "$usr/share/vellzip/data/vellZipMaster.db"
    need "$usr/share/vellzip/data/Codex.mdw"
    need "$usr/share/man/man1/vellzip.1"
    need "$usr/share/icons/hicolor/scalable/apps/$ID.svg"
    local size
    for size in 16 24 32 48 64 128 256; do
        need "$usr/share/icons/hicolor/${size}x${size}/apps/$ID.png"
        identify -format '%wx%h' "$usr/share/icons/hicolor/${size}x${size}/apps/$ID.png" 2>/dev/null |
            grep -qx "${size}x${size}" || [ -z "$(command -v identify)" ] || fail "icon ${size}x${size} has another size"
    done
    if find "$usr" -name vellzip-build-tree | grep -q .; then fail "the build tree's marker was installed"; fi

    local desktop="$usr/share/applications/$ID.desktop"
    need "$desktop"
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
    [ -x "$usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")" ] || fail "the desktop entry's Exec is not installed"
    [ "$(sed -n 's/^Icon=//p' "$desktop")" = "$ID" ] || fail "the desktop entry's icon is not $ID"
    need "$usr/share/metainfo/$ID.metainfo.xml"
    appstreamcli validate --no-net "$usr/share/metainfo/$ID.metainfo.xml" || fail "appstreamcli validate"

    # The file types, as the desktop's MIME database is built from them.
    local share="$TMP/share-$(basename "$(dirname "$usr")")"
    local mime="$share/mime"
    mkdir -p "$mime/packages"
    cp "$usr/share/mime/packages/$ID.xml" "$mime/packages/"
    XDG_DATA_DIRS="$share" update-mime-database "$mime" 2>&1 | { ! grep . >&2; } || fail "update-mime-database complained"
    grep -qx '50:application/x-vellzip-export-options:\*\.exp' "$mime/globs2" || fail "*.exp is not an export options file"
    grep -qx '50:application/x-vellzip-report-definition:\*\.rpt' "$mime/globs2" || fail "*.rpt is not a report definition"
}

# The installed program's first start in a fresh home: it lays out its folder from the installed
# share/vellzip, shows its main window, and ends with status 0.
first_start() {
    local usr="$1" home="$TMP/home-$2"
    mkdir -p "$home" "$home/runtime"
    chmod 700 "$home/runtime"
    local env=(PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/.local/share"
        XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen
        "QT_LOGGING_RULES=qt.qpa.*=false" VELLZIP_EXIT_AFTER_START=1)
    [ "$(id -u)" -eq 0 ] && env+=(QTWEBENGINE_DISABLE_SANDBOX=1)
    local v
    for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
        [ -n "${!v:-}" ] && env+=("$v=${!v}")
    done
    local rc=0
    env -i "${env[@]}" timeout 120 "$usr/bin/vellzip" >"$home/out.txt" 2>"$home/err.txt" || rc=$?
    if [ "$rc" -ne 0 ] || ! grep -q '^vellzip: main window shown: vellZip Manager' "$home/out.txt"; then
        cat "$home/out.txt" "$home/err.txt" >&2
        fail "$2: the installed program did not show its main window and end well (status $rc)"
    fi
    local app="$home/.local/share/vellzip"
    need "$app/templates/details.htm"
    need "$app/Reports/ZipCodesByState.rpt"
    need "$app/Data/vellZipMaster.db"
    need "$app/Data/ZipCodeRegister.db"
    need "$home/.config/vellzip/settings.db"
    cmp -s "$app/Data/vellZipMaster.db" "$usr/share/vellzip/data/vellZipMaster.db" ||
        fail "$2: the master database was not copied from the installed data"
    # The command-line tool of the same tree reads the databases that start recorded.
    env -i "${env[@]}" timeout 60 "$usr/bin/vellzip-cli" lookup 89501 >"$home/cli.txt" 2>&1 ||
        { cat "$home/cli.txt" >&2; fail "$2: vellzip-cli lookup"; }
    grep -qi reno "$home/cli.txt" || { cat "$home/cli.txt" >&2; fail "$2: vellzip-cli found no Reno for 89501"; }
    echo "ok: $2"
}

cmake --install "$BUILD" --prefix "$TMP/install/usr" >"$TMP/install.log" || { cat "$TMP/install.log" >&2; fail "cmake --install"; }
check_tree "$TMP/install/usr"
first_start "$TMP/install/usr" install

deb="$(ls -t "$SOURCE"/build-package/vellzip_*.deb 2>/dev/null | head -n 1 || true)"
if [ -n "$deb" ]; then
    dpkg-deb -x "$deb" "$TMP/deb"
    depends="$(dpkg-deb -f "$deb" Depends)"
    grep -q 'libqt6widgets6' <<<"$depends" || fail "the package's Depends lack the Qt libraries: $depends"
    grep -q 'libsqlite3-0' <<<"$depends" || fail "the package's Depends lack SQLite: $depends"
    check_tree "$TMP/deb/usr"
    first_start "$TMP/deb/usr" deb
else
    echo "no package in build-package/ (scripts/package makes one): checked the installed build only"
fi
