#!/usr/bin/env bash
# install_layout.sh BUILD_DIR WITH_CAPTURE: installs the build into a fresh prefix and checks
# it holds exactly the expected files under the programs' installed names; that the desktop
# entry is valid, names a command installed in bin/ and an icon installed in every size of
# the hicolor theme; that the AppStream metainfo is valid, launches that entry, provides
# that command, gives packaging/control's homepage and lists the changelog's versions;
# and that the man pages and icons are what their names say. The show's package also
# holds the news for those who upgrade.
set -euo pipefail
build=$1 with_capture=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
package=vantrel-tollmere
appstream_id=org.vantrel.tollmere
icon_sizes=(16 22 24 32 48 64 128 256)
root=$(mktemp -d)
prefix=$root/usr
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The programs, each with its man page and section, and the package holding it.
programs=("$package:6:$package")
[ "$with_capture" = 1 ] && programs+=("$package-capture:1:$package-capture")
expected=(
    "share/applications/$package.desktop"
    "share/metainfo/$appstream_id.metainfo.xml"
)
for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$package.png"); done
expected+=("share/doc/$package/NEWS.Debian.gz")
for row in "${programs[@]}"; do
    IFS=: read -r program section owner <<<"$row"
    expected+=("bin/$program" "share/man/man$section/$program.$section.gz"
               "share/doc/$owner/changelog.Debian.gz" "share/doc/$owner/copyright")
done
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the expected ones (- expected, + installed)"

for row in "${programs[@]}"; do
    IFS=: read -r program section owner <<<"$row"
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
    title=$(gzip -dc "$prefix/share/man/man$section/$program.$section.gz" |
        sed -n "s/^\.TH \([^ ]*\) $section .*/\1/p")
    [ "$title" = "${program^^}" ] || fail "$program.$section.gz is not the man page of $program"
    gzip -dc "$prefix/share/man/man$section/$program.$section.gz" | grep -qx '\.B '"$program" ||
        fail "the synopsis of $program.$section.gz does not name $program"
    for heading in ENVIRONMENT EXAMPLES; do
        gzip -dc "$prefix/share/man/man$section/$program.$section.gz" | grep -qx "\.SH $heading" ||
            fail "$program.$section.gz has no $heading"
    done
    grep -q "^Files: \*" "$prefix/share/doc/$owner/copyright" ||
        fail "the copyright file of $owner is not in the machine-readable format"
done

desktop=$prefix/share/applications/$package.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $package.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Vantrel - Tollmere" ] || fail "the menu names it '$(entry Name)'"
[ "$(entry Terminal)" = false ] || fail "the entry asks for a terminal"
exec_line=$(entry Exec)
[ "$exec_line" = "$package" ] || fail "Exec=$exec_line, not the show's installed name $package"
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not a program installed in bin/"
icon=$(entry Icon)
for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x${size} icon named $icon"
    # The PNG header's width and height, which the theme's folder name promises.
    read -r width height < <(od -An -t u1 -j 16 -N 8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

# AppStream: every hint counts, the pedantic ones too. The screenshot is not fetched.
metainfo=$prefix/share/metainfo/$appstream_id.metainfo.xml
for check in "validate --pedantic --no-net $metainfo" "validate-tree --pedantic --no-net $root"; do
    # (The words are appstreamcli's own arguments.)
    # shellcheck disable=SC2086
    report=$(appstreamcli $check 2>&1) || { echo "$report" >&2; fail "appstreamcli ${check%% *} refuses it"; }
    if grep -Eq '^[[:space:]]*[EWIP]: ' <<<"$report"; then
        echo "$report" >&2
        fail "appstreamcli ${check%% *} --pedantic has remarks"
    fi
done
field() { xmllint --xpath "string($1)" "$metainfo"; }
[ "$(field /component/id)" = "$appstream_id" ] || fail "the metainfo's id is not $appstream_id"
[ "$(field '/component/launchable[@type="desktop-id"]')" = "$package.desktop" ] ||
    fail "the metainfo does not launch $package.desktop"
[ "$(field /component/provides/binary)" = "$package" ] || fail "the metainfo does not provide bin/$package"
homepage=$(sed -n 's/^Homepage: //p' "$source_dir/packaging/control")
[ -n "$homepage" ] && [ "$(field '/component/url[@type="homepage"]')" = "$homepage" ] ||
    fail "the metainfo's homepage is not packaging/control's '$homepage'"
# Its releases: each version of the changelog once, newest first, dated by its first entry.
releases=$(xmllint --xpath '/component/releases/release/@version | /component/releases/release/@date' "$metainfo" |
    sed 's/^ *version="\(.*\)"$/\1/; s/^ *date="\(.*\)"$/\1/' | paste -d' ' - -)
from_changelog=$(awk '
    /^[a-z0-9.+-]+ \(/ { v = $2; gsub(/[()]/, "", v); sub(/-[^-]*$/, "", v); next }
    /^ -- / { sub(/^.*>  /, ""); cmd = "date -u -d \"" $0 "\" +%F"; cmd | getline d; close(cmd)
              version[++n] = v; date[v] = d }
    END { for (i = 1; i <= n; i++) if (!(version[i] in seen)) { seen[version[i]] = 1; order[++m] = version[i] }
          for (i = 1; i <= m; i++) print order[i], date[order[i]] }' "$source_dir/packaging/changelog")
[ -n "$from_changelog" ] || fail "no entries read from packaging/changelog"
[ "$releases" = "$from_changelog" ] ||
    fail "the metainfo's releases ($(echo $releases)) are not the changelog's ($(echo $from_changelog))"
echo "installed as expected: ${#expected[@]} files"
