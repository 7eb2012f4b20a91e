# shellcheck shell=bash
# A private CUPS daemon for the tests: its own configuration, spool and state under a temporary
# folder, listening on a local socket and 127.0.0.1, with a CUPS-PDF queue named "PDF" (which
# writes its files into the user's PDF folder, $VZ_CUPS_OUT) and one named "PDF600" that offers
# no resolution above 600 dpi. Sourced, not run.
#   vz_cups_start   sets CUPS_SERVER and VZ_CUPS_OUT for the tests; answers 1 when CUPS is absent
#   vz_cups_stop    stops the daemon and removes the folder

vz_cups_start() {
    command -v cupsd >/dev/null 2>&1 || return 1
    # The CUPS-PDF backend runs only under a daemon started as root.
    [ "$(id -u)" -eq 0 ] || return 1
    [ -x /usr/lib/cups/backend/cups-pdf ] || return 1
    local ppd
    ppd=$(find /usr/share/ppd/cups-pdf -name 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n 1)
    [ -n "$ppd" ] || return 1
    VZ_CUPS_DIR=$(mktemp -d /tmp/vz-cups.XXXXXX)
    local d="$VZ_CUPS_DIR"
    mkdir -p "$d/etc/ppd" "$d/spool/tmp" "$d/cache" "$d/state/certs" "$d/log"
    chmod 0755 "$d"
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat >"$d/etc/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
Listen $d/cups.sock
LogLevel warn
Browsing No
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$d/etc/cups-files.conf" <<CONF
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
FileDevice Yes
Sandboxing Relaxed
CONF
    cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" &
    VZ_CUPS_PID=$!
    export CUPS_SERVER="$d/cups.sock"
    local i
    for i in $(seq 1 50); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        sleep 0.1
    done
    if ! lpadmin -p PDF -E -v cups-pdf:/ -P "$ppd" -o printer-error-policy=abort-job >/dev/null 2>&1; then
        vz_cups_stop
        return 1
    fi
    lpadmin -d PDF >/dev/null 2>&1
    # A second queue whose finest resolution is 600 dpi: a printer that refuses "Best".
    zcat -f "$ppd" | grep -v -e '^\*Resolution 1200dpi' -e '^\*Resolution 2400dpi' >"$d/lowres.ppd"
    lpadmin -p PDF600 -E -v cups-pdf:/ -P "$d/lowres.ppd" >/dev/null 2>&1
    # CUPS-PDF keeps its own system-wide configuration: it writes into the job owner's "PDF"
    # folder, named after the job's title.
    VZ_CUPS_OUT="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
    export VZ_CUPS_OUT
    return 0
}

vz_cups_stop() {
    if [ -n "${VZ_CUPS_PID:-}" ]; then
        kill "$VZ_CUPS_PID" 2>/dev/null
        wait "$VZ_CUPS_PID" 2>/dev/null
        VZ_CUPS_PID=""
    fi
    [ -n "${VZ_CUPS_DIR:-}" ] && rm -rf "$VZ_CUPS_DIR"
    VZ_CUPS_DIR=""
    unset CUPS_SERVER VZ_CUPS_OUT
}
