#!/usr/bin/env bash
# Installs the program into a temporary prefix and packages it, then uses
# the installed copy as a station would: its version, a demo folder, a
# headless script, the per-user data folder, the desktop entry and the
# manual page, and the package's contents.
set -u
build=$1 source=$2
work=$(mktemp -d /tmp/rud-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
program=$prefix/bin/rud-erez
for f in bin/rud-erez share/rud-erez/help/index.html share/applications/rud-erez.desktop \
         share/icons/hicolor/scalable/apps/rud-erez.svg share/icons/hicolor/48x48/apps/rud-erez.png \
         share/man/man1/rud-erez.1.gz; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done

"$program" --version | grep -q '^rud-erez [0-9]' || fail "installed --version"
"$program" demo "$work/demo" >/dev/null || fail "installed demo"
cp "$source/tests/e2e/frame_opens_and_exits.script" "$work/demo/"
(cd "$work" && "$program" --data demo --headless --script demo/frame_opens_and_exits.script >/dev/null) ||
  fail "installed headless script"

# The desktop entry's way of starting: the per-user folder, made on first use.
printf 'SortNumber,SKU\n1,A-1\n' > "$work/one.csv"
XDG_DATA_HOME=$work/xdg "$program" --user-data import "$work/one.csv" >/dev/null || fail "--user-data"
[ -d "$work/xdg/rud-erez" ] || fail "--user-data did not make \$XDG_DATA_HOME/rud-erez"

desktop-file-validate "$prefix/share/applications/rud-erez.desktop" || fail "desktop entry"
grep -q '^Exec=rud-erez --user-data$' "$prefix/share/applications/rud-erez.desktop" || fail "desktop entry's Exec"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/rud-erez.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "manual page warnings: $warnings"
# --help and the manual tell the same story: every command and option the
# usage names is in the manual.
manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/rud-erez.1.gz" 2>/dev/null)
for word in $("$program" --help | grep -o -E -- '--[a-z-]+|^ +rud-erez( \[[^]]*\])* [a-z]+' | awk '{print $NF}' | sort -u); do
  grep -q -F -- "$word" <<<"$manual" || fail "the manual does not mention $word"
done
# Its footer names the version the program says it is.
version=$("$program" --version | grep -o -E '[0-9]+\.[0-9]+\.[0-9]+' | head -n 1)
tail -n 2 <<<"$manual" | grep -q -F "rud-erez $version" || fail "the manual's footer lacks the version $version"

# The package: built by CPack with its library dependencies computed.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/rud-erez_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package was made"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/rud-erez ./usr/share/rud-erez/help/index.html ./usr/share/applications/rud-erez.desktop \
         ./usr/share/icons/hicolor/scalable/apps/rud-erez.svg ./usr/share/man/man1/rud-erez.1.gz; do
  grep -q -F " $f" <<<"$contents" || fail "the package lacks $f"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package's dependencies were not computed"
# The installed program needs no test library (the desktop script runner
# makes its input events itself).
dpkg-deb -f "$deb" Depends | grep -q 'libqt6test' && fail "the package depends on Qt's test library"
# lintian finds neither errors nor warnings (README says which notes remain).
tags=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -E '^(E|W):')
[ -z "$tags" ] || fail "lintian: $tags"
for f in ./usr/share/doc/rud-erez/copyright ./usr/share/doc/rud-erez/changelog.gz; do
  grep -q -F " $f" <<<"$contents" || fail "the package lacks $f"
done
exit 0
