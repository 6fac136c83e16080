#!/usr/bin/env bash
# The consumer check: installs a build into a temporary prefix, builds the
# minimal host (examples/minimal-host) against it once with pkg-config and
# once with CMake's find_package, prints one page with each through the
# installed libraries and the installed sample printer, without
# LD_LIBRARY_PATH, and decodes the streams (kolo-stream-check); then stages
# an install with DESTDIR and checks that it names its final prefix.
#
#   tests/install/consumer_check.sh BUILD_DIR
#
# BUILD_DIR is a configured and built tree with the tests (for
# kolo-stream-check).
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
check="$build/tests/kolo-stream-check"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH
fail() { echo "consumer check: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
pc=$(find "$prefix" -name kolocore.pc)
[ -n "$pc" ] || fail "no kolocore.pc installed"
export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir kolocore)
ini="$prefix/share/kolo/s4/kolo.ini"

# What is installed, and nothing a host does not need.
for f in include/kolo/kolocore.h include/kolo/kolo_records.h include/kolo/kolo_result.h include/kolo/kolo_export.h \
         bin/kolo-print bin/kolo-resgen share/kolo/s4/s4.pmi share/kolo/s4/kolo.ini; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for lib in kolocore kolotone koloweave; do
  soname=$(readelf -d "$libdir/lib$lib.so.2" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.2" ] || fail "lib$lib.so.2 has the SONAME '$soname'"
done
[ -z "$(find "$prefix" -name '*.a')" ] || fail "static archives were installed: $(find "$prefix" -name '*.a')"
readelf -d "$prefix/bin/kolo-print" | grep -q 'RUNPATH.*\[\$ORIGIN/\.\./lib' || fail "kolo-print has no RUNPATH \$ORIGIN/../lib"
grep -qx "HT=$libdir/libkolotone.so.2" "$ini" || fail "$ini does not name $libdir/libkolotone.so.2"
grep -qx "MW=$libdir/libkoloweave.so.2" "$ini" || fail "$ini does not name $libdir/libkoloweave.so.2"

# The minimal host, with pkg-config and with find_package.
cc -std=c99 -Wall -Wextra -Werror -o "$work/host-pc" "$source/examples/minimal-host/minimal_host.c" \
  $(pkg-config --cflags --libs kolocore) -Wl,-rpath,"$libdir"
cmake -S "$source/examples/minimal-host" -B "$work/host-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" > "$work/host-cmake.log" || { cat "$work/host-cmake.log"; exit 1; }
cmake --build "$work/host-cmake" > /dev/null

# One page each, and the installed kolo-print on the same pixels.
"$check" --write-page "$work/page.ppm"
"$work/host-pc" "$ini" "$work/pc.prn"
"$work/host-cmake/minimal-host" "$ini" "$work/cmake.prn"
"$prefix/bin/kolo-print" --ini "$ini" --in "$work/page.ppm" -o "$work/kolo-print.prn"
"$check" "$work/pc.prn" "$work/kolo-print.prn"
"$check" "$work/cmake.prn" "$work/kolo-print.prn"

# DESTDIR staging: the files land under the stage and name the prefix.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/kolo > /dev/null
staged="$work/stage/opt/kolo"
stage_pc=$(find "$staged" -name kolocore.pc)
stage_libdir=$(PKG_CONFIG_SYSROOT_DIR= PKG_CONFIG_PATH=$(dirname "$stage_pc") pkg-config --variable=libdir kolocore)
case "$stage_libdir" in /opt/kolo/*) ;; *) fail "the staged kolocore.pc names $stage_libdir";; esac
grep -qx "HT=$stage_libdir/libkolotone.so.2" "$staged/share/kolo/s4/kolo.ini" ||
  fail "the staged kolo.ini does not name $stage_libdir/libkolotone.so.2"
[ -e "$work/stage$stage_libdir/libkolotone.so.2" ] || fail "the staged tree has no $stage_libdir/libkolotone.so.2"
echo "consumer check: installed, built with pkg-config and find_package, printed and decoded"
