#!/usr/bin/env bash
# The Debian package as CPack makes it from the build: the files it holds,
# the libraries it depends on (libcups2 among them, though the binary loads
# it only at run time), and that the program in it runs.
#
#   package_test.sh BUILD_DIR SOURCE_DIR
#
# Exit status 77 (skipped) where cpack, dpkg-deb or dpkg-shlibdeps is
# missing (Debian: apt-get install dpkg-dev).
set -uo pipefail

build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  if ! command -v $tool >/dev/null 2>&1; then
    echo "SKIP: $tool not found (Debian: apt-get install cmake dpkg-dev)"
    exit 77
  fi
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/folix-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The package goes into the scratch folder, its work files too.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$scratch/out/folix_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/out"; echo "FAIL: no $deb"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = folix ] || fail "the package is not named folix"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the version is not $version"

# Depends: libcups2 by hand, and what the scan found the binaries to need.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libcups2 libc6 libpaper1; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
if [ -x "$build/src/preview/folix-preview" ]; then
  grep -qE "(^|, )libcairo2( |,|$)" <<<"$depends" || fail "Depends lacks libcairo2 (folix-preview): $depends"
fi

# The files, and nothing else.
dpkg-deb -x "$deb" "$scratch/root"
wanted="./usr/bin/folix
./usr/share/bash-completion/completions/folix
./usr/share/man/man1/folix.1"
if [ -x "$build/src/preview/folix-preview" ]; then
  wanted+="
./usr/bin/folix-preview
./usr/share/man/man1/folix-preview.1"
fi
# The PDF writer, a plugin the program loads from the library folder beside
# its own.
plugin=$(find "$build" -maxdepth 3 -name folix-pdf.so -print -quit)
if [ -n "$plugin" ]; then
  libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
  wanted+="
./usr/${libdir:-lib}/folix/folix-pdf.so"
fi
listed=$(cd "$scratch/root" && find . -type f | sort)
[ "$listed" = "$(sort <<<"$wanted")" ] || fail "the package holds:
$listed
not:
$(sort <<<"$wanted")"

# What it holds is what the build made, and it runs.
cmp -s "$scratch/root/usr/share/man/man1/folix.1" "$source_dir/folix.1" || fail "the manual page is not folix.1"
[ "$("$scratch/root/usr/bin/folix" --version)" = "folix $version" ] || fail "folix --version from the package"
if [ -n "$plugin" ]; then
  grep -qE "(^|, )libpango-1.0-0( |,|$)" <<<"$depends" || fail "Depends lacks libpango-1.0-0 (the PDF plugin): $depends"
  # The packaged program finds the packaged plugin: a PDF is written.
  printf 'page one\n' >"$scratch/text.txt"
  if ! (cd "$scratch" && "$scratch/root/usr/bin/folix" text.txt -o booklet.pdf </dev/null >"$scratch/pdf.log" 2>&1); then
    cat "$scratch/pdf.log"
    fail "the packaged folix made no PDF"
  fi
  [ "$(head -c 5 "$scratch/booklet.pdf" 2>/dev/null)" = "%PDF-" ] || fail "booklet.pdf is no PDF"
fi
grep -q '^complete -F _folix folix$' "$scratch/root/usr/share/bash-completion/completions/folix" ||
  fail "the completion script does not complete folix"

echo "package: $failures failures"
[ $failures -eq 0 ]
