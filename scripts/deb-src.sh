#!/usr/bin/env bash
# Prints deb-src entries (deb822) that mirror this machine's own Debian deb entries: the same
# URIs, suites, components and key, wherever its archive is. scripts/install-deps.sh writes
# them for SDL2's source package, which the Windows build compiles.
#   deb-src.sh [APT_DIR [CODENAME]]
# APT_DIR is /etc/apt unless given; CODENAME is this release's (VERSION_CODENAME in
# /etc/os-release). Both deb822 files (sources.list.d/*.sources) and one-line entries
# (sources.list, sources.list.d/*.list) are read; disabled ones are not. Only the entries of
# this release's suites (CODENAME and CODENAME-*) are mirrored, so other vendors' repositories
# are left alone; a machine none of whose entries names them has all its deb entries mirrored.
# A suite that already has a deb-src entry of its own is left out; install-deps.sh's own file
# (sources.list.d/ffb_tray-deb-src.sources) is not read. Prints nothing when nothing is left.
set -euo pipefail

apt_dir="${1:-/etc/apt}"
codename="${2:-}"
if [[ -z $codename && -r /etc/os-release ]]; then
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
fi

# As apt does, a file's name says its format: *.sources are deb822, the others one-line.
shopt -s nullglob
files=()
[[ -f $apt_dir/sources.list ]] && files+=("$apt_dir/sources.list")
for file in "$apt_dir"/sources.list.d/*.list "$apt_dir"/sources.list.d/*.sources; do
    [[ $(basename "$file") == ffb_tray-deb-src.sources ]] || files+=("$file")
done

# Each entry goes into parallel arrays: its URIs, suites, components (space-separated), its
# Signed-By value as written (continuation lines included) and its Trusted value.
awk -v codename="$codename" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
function norm(uri) { sub(/\/+$/, "", uri); return uri }
function add_entry(has_deb, has_src, uris, suites, components, signed, trusted,    u, s, nu, ns, list_u, list_s) {
    nu = split(uris, list_u, /[ \t]+/)
    ns = split(suites, list_s, /[ \t]+/)
    if (has_src)
        for (u = 1; u <= nu; u++)
            for (s = 1; s <= ns; s++)
                covered[norm(list_u[u]) " " list_s[s]] = 1
    if (!has_deb || nu == 0 || ns == 0)
        return
    n++
    e_uris[n] = uris; e_suites[n] = suites; e_components[n] = components
    e_signed[n] = signed; e_trusted[n] = trusted
}
function flush_stanza(    types, t, nt, list_t, has_deb, has_src) {
    if (!in_stanza)
        return
    in_stanza = 0
    if (tolower(trim(f["enabled"])) == "no")
        return
    nt = split(trim(f["types"]), list_t, /[ \t]+/)
    has_deb = has_src = 0
    for (t = 1; t <= nt; t++) {
        if (list_t[t] == "deb") has_deb = 1
        if (list_t[t] == "deb-src") has_src = 1
    }
    add_entry(has_deb, has_src, trim(f["uris"]), trim(f["suites"]), trim(f["components"]),
              f["signed-by"], trim(f["trusted"]))
}
function parse_one_line(line,    words, nw, i, options, o, no, list_o, key, value, signed, trusted, components) {
    sub(/#.*/, "", line)
    line = trim(line)
    if (line == "")
        return
    # Options in brackets may hold spaces: "[ arch=amd64 signed-by=/k.gpg ]".
    if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
    }
    nw = split(trim(line), words, /[ \t]+/)
    if (nw < 3 || (words[1] != "deb" && words[1] != "deb-src"))
        return
    no = split(trim(options), list_o, /[ \t]+/)
    signed = ""; trusted = ""
    for (o = 1; o <= no; o++) {
        key = tolower(list_o[o]); value = list_o[o]
        sub(/=.*/, "", key); sub(/^[^=]*=/, "", value)
        if (key == "signed-by") signed = " " value
        if (key == "trusted") trusted = value
    }
    components = ""
    for (i = 4; i <= nw; i++)
        components = components (i > 4 ? " " : "") words[i]
    add_entry(words[1] == "deb", words[1] == "deb-src", words[2], words[3], components,
              signed, trusted)
}
FNR == 1 { flush_stanza(); split("", f); last = "" }
FILENAME ~ /\.sources$/ {
    if ($0 ~ /^#/)
        next
    if ($0 ~ /^[ \t]*$/) { flush_stanza(); split("", f); last = ""; next }
    if ($0 ~ /^[ \t]/) {
        if (last != "") f[last] = f[last] "\n" $0
        next
    }
    name = tolower($0); sub(/:.*/, "", name)
    value = $0; sub(/^[^:]*:/, "", value)
    f[name] = value; last = name; in_stanza = 1
    next
}
{ parse_one_line($0) }
function this_release(suite) {
    return codename != "" && (suite == codename || index(suite, codename "-") == 1)
}
END {
    flush_stanza()
    any = 0
    for (i = 1; i <= n; i++) {
        ns = split(e_suites[i], list_s, /[ \t]+/)
        for (s = 1; s <= ns; s++)
            if (this_release(list_s[s])) any = 1
    }
    printed = 0
    for (i = 1; i <= n; i++) {
        nu = split(e_uris[i], list_u, /[ \t]+/)
        ns = split(e_suites[i], list_s, /[ \t]+/)
        suites = ""
        for (s = 1; s <= ns; s++) {
            if (any && !this_release(list_s[s]))
                continue
            mirrored = 0
            for (u = 1; u <= nu; u++)
                if (!((norm(list_u[u]) " " list_s[s]) in covered)) mirrored = 1
            if (mirrored)
                suites = suites (suites == "" ? "" : " ") list_s[s]
        }
        if (suites == "")
            continue
        if (printed++)
            print ""
        print "Types: deb-src"
        print "URIs: " e_uris[i]
        print "Suites: " suites
        if (e_components[i] != "")
            print "Components: " e_components[i]
        if (e_signed[i] != "")
            print "Signed-By:" e_signed[i]
        if (e_trusted[i] != "")
            print "Trusted: " e_trusted[i]
    }
}
' "${files[@]}" /dev/null
