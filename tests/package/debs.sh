#!/usr/bin/env bash
# debs.sh: builds the Debian packages twice with tools/package/deb.sh, as two people would
# who share nothing but the tree: into build/package, and afresh into build/package-again
# under umask 077, in another time zone and locale; neither with SOURCE_DATE_EPOCH, DEBEMAIL
# or DEBFULLNAME set. The two builds must give the same bytes. Then reads each package as
# dpkg and apt read it: its version names this machine's Debian release; Installed-Size is
# dpkg's own sum of what it installs; no field names a package twice; a Homepage and a
# Maintainer that are no placeholder; the show suggests capture, and capture depends on the
# show at its own version; the show's NEWS.Debian tells those who upgrade from 1.0.0 that
# capture is now its own package; every folder and file has the usual mode, root's owner
# and the changelog's time. Prints one line a check; the first failure ends it with status
# 1. Its last line, as deb.sh's, is the two packages' paths (build/package's), the show's
# first.
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*" >&2; exit 1; }

clean_env=(env -u SOURCE_DATE_EPOCH -u DEBEMAIL -u DEBFULLNAME)
debs=$("${clean_env[@]}" tools/package/deb.sh build/package | tail -n 1)
read -r show_deb capture_deb <<<"$debs"
[ -f "$show_deb" ] && [ -f "$capture_deb" ] || fail "deb.sh named no two packages: '$debs'"
rm -rf build/package-again
again=$(umask 077 && "${clean_env[@]}" TZ=Pacific/Kiritimati LC_ALL=C tools/package/deb.sh build/package-again | tail -n 1)
read -r show_again capture_again <<<"$again"
for pair in "$show_deb $show_again" "$capture_deb $capture_again"; do
    read -r first second <<<"$pair"
    [ "$(basename "$first")" = "$(basename "$second")" ] || fail "the second build made $second, not $(basename "$first")"
    cmp "$first" "$second" >/dev/null || fail "$(basename "$first") differs between the two builds"
done
echo "== two builds, the second under umask 077 in another folder, zone and locale: the same bytes"

show=$(dpkg-deb -f "$show_deb" Package) capture=$(dpkg-deb -f "$capture_deb" Package)
release=$(. /etc/os-release && echo "$VERSION_ID")
version="$(dpkg-parsechangelog -l packaging/changelog -S Version)~deb${release}u1"
epoch=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
news=$(mktemp)
trap 'rm -f "$news"' EXIT

for deb in "$show_deb" "$capture_deb"; do
    package=$(dpkg-deb -f "$deb" Package)
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Version)" = "$version" ] || fail "$package is version $(field Version), not $version for Debian $release"
    # dpkg's sum: a KiB, rounded up, for each file's content, and one for every folder,
    # the DEBIAN folder among them.
    # (TZ=UTC: dpkg-deb lists the times in the local zone.)
    listing=$(TZ=UTC dpkg-deb -c "$deb")
    sum=$(awk '{ if ($1 ~ /^-/) s += int(($3 + 1023) / 1024); else s += 1 } END { print s + 1 }' <<<"$listing")
    [ "$(field Installed-Size)" = "$sum" ] || fail "$package says Installed-Size $(field Installed-Size), its files take $sum KiB"
    for relation in Depends Recommends Suggests; do
        twice=$(field "$relation" | tr ',|' '\n\n' | awk 'NF { print $1 }' | sort | uniq -d)
        [ -z "$twice" ] || fail "$package's $relation names $(echo $twice) more than once"
    done
    [[ "$(field Homepage)" =~ ^https://[a-z0-9.-]+\.[a-z]+/ ]] || fail "$package has no https Homepage: '$(field Homepage)'"
    # The domains kept for examples and tests, and the machine itself, are no one's address.
    maintainer=$(field Maintainer)
    [[ "$maintainer" =~ ^[^\<]+\ \<[^@\>]+@([a-z0-9.-]+\.[a-z]+)\>$ ]] || fail "$package's Maintainer '$maintainer' is no 'Name <address>'"
    domain=${BASH_REMATCH[1]}
    [[ "$domain" =~ (^|\.)(example\.(org|com|net)|example|invalid|test|localhost|localdomain)$ ]] &&
        fail "$package's Maintainer '$maintainer' is a placeholder"
    # Every entry root's, with the usual mode, at the newest changelog entry's time.
    awk -v bin="./usr/bin/$package" -v stamp="$stamp" '
        { mode = ($1 ~ /^d/) ? "drwxr-xr-x" : ($6 == bin) ? "-rwxr-xr-x" : "-rw-r--r--"
          if ($1 != mode || $2 != "root/root" || $4 " " $5 != stamp) { print $1, $2, $4, $5, $6; bad = 1 } }
        END { exit bad }' <<<"$listing" >&2 ||
        fail "entries of $package above are not root's with the usual mode at $stamp"
    echo "== $package $version: Installed-Size $sum, no package named twice, Homepage $(field Homepage), Maintainer $maintainer, modes and times"
done

grep -qx "$capture" <<<"$(dpkg-deb -f "$show_deb" Suggests | tr ',' '\n' | sed 's/^ *//; s/ .*//')" ||
    fail "$show does not suggest $capture"
dpkg-deb -f "$capture_deb" Depends | tr ',' '\n' | grep -qx " *$show (= $version)" ||
    fail "$capture does not depend on $show at its own version $version"
dpkg-deb --fsys-tarfile "$show_deb" | tar -xOf - "./usr/share/doc/$show/NEWS.Debian.gz" | gzip -dc > "$news" ||
    fail "$show holds no /usr/share/doc/$show/NEWS.Debian.gz"
# The newest entry, as apt-listchanges shows it to one upgrading from 1.0.0: newer than
# that, and naming the new package and the program the old one held.
newest=$(dpkg-parsechangelog -l "$news" -S Version)
dpkg --compare-versions "$newest" gt 1.0.0-1 || fail "NEWS.Debian's newest entry, $newest, is not newer than 1.0.0-1"
entry=$(dpkg-parsechangelog -l "$news" -S Changes)
grep -q "$capture" <<<"$entry" && grep -q '/usr/bin/capture' <<<"$entry" ||
    fail "NEWS.Debian's newest entry does not name $capture and /usr/bin/capture"
echo "== $show suggests $capture, which depends on it at $version; NEWS.Debian $newest names $capture"
echo "$show_deb $capture_deb"
