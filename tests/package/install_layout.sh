#!/usr/bin/env bash
# install_layout.sh BUILD_DIR PACKAGE WITH_CAPTURE: installs the build into a fresh prefix
# and checks it holds exactly the expected files, that the desktop entry is valid, names a
# command installed in bin/ and an icon installed in the hicolor theme, and that the man
# pages and icons are what their names say.
set -euo pipefail
build=$1 package=$2 with_capture=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

programs=(demo)
[ "$with_capture" = 1 ] && programs+=(capture)
expected=(
    "share/applications/$package.desktop"
    "share/doc/$package/changelog.Debian.gz"
    "share/doc/$package/copyright"
    share/icons/hicolor/64x64/apps/$package.png
    share/icons/hicolor/128x128/apps/$package.png
    share/icons/hicolor/256x256/apps/$package.png
    "share/lintian/overrides/$package"
)
for program in "${programs[@]}"; do expected+=("bin/$program" "share/man/man1/$program.1.gz"); done
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the expected ones (- expected, + installed)"

for program in "${programs[@]}"; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

desktop=$prefix/share/applications/$package.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $package.desktop"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Name)" = "Vantrel - Tollmere" ] || fail "the menu names it '$(entry Name)'"
[ "$(entry Terminal)" = false ] || fail "the entry asks for a terminal"
exec_line=$(entry Exec)
[ -x "$prefix/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not a program installed in bin/"
icon=$(entry Icon)
for size in 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png
    [ -f "$png" ] || fail "no ${size}x${size} icon named $icon"
    # The PNG header's width and height, which the theme's folder name promises.
    read -r width height < <(od -An -t u1 -j 16 -N 8 "$png" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width $height" = "$size $size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
done

for page in "${programs[@]}"; do
    title=$(gzip -dc "$prefix/share/man/man1/$page.1.gz" | sed -n 's/^\.TH \([^ ]*\) 1 .*/\1/p')
    [ "$title" = "${page^^}" ] || fail "$page.1.gz is not the man page of $page"
done
grep -q "^Files: \*" "$prefix/share/doc/$package/copyright" || fail "the copyright file is not in the machine-readable format"
echo "installed as expected: ${#expected[@]} files"
