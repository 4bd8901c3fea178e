#!/usr/bin/env bash
# The WebAssembly build's C libraries from Debian's sources (presets wasm and wasm-threads), in build/wasm-deps:
#   libglu/              GLU's source, whose tessellator cmake/Wasm.cmake compiles with emcc
#   numbers/one-thread/  GMP (with its C++ classes) and MPFR built with emconfigure, for CGAL's exact numbers
#   numbers/threads/     the same compiled with -pthread, for the wasm-threads preset
# apt-get reads a source index of its own, kept in build/wasm-deps/apt, so the machine's apt configuration is left as
# it is and no root is needed. What is there already is kept; a part is built again only when it is missing.
#
#   WASM_DEPS_DIR   where to put it (default build/wasm-deps)
#   WASM_DEPS_JOBS  parallel jobs of each make (default 2; the two variants build at the same time)
set -euo pipefail
cd "$(dirname "$0")/.."
deps="$(realpath -m "${WASM_DEPS_DIR:-build/wasm-deps}")"
jobs="${WASM_DEPS_JOBS:-2}"
numbers="$deps/numbers"
ready() {
    [ -f "$deps/libglu/src/libtess/tess.c" ] &&
        for variant in one-thread threads; do [ -f "$numbers/$variant/lib/libmpfr.a" ] || return 1; done
}
ready && exit 0

# The suite of this machine's Debian (bookworm on Debian 12), whose GLU, GMP and MPFR the native build links.
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
apt="$deps/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >"$apt/sources.list"
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
         -o APT::Sandbox::User="$(id -un)")
updated=0

# Debian's source package $1 unpacked (with Debian's changes applied) into $deps/$2, unless it is there.
unpack() {
    local package="$1" folder="$2" dsc
    [ -d "$deps/$folder" ] && return 0
    if [ "$updated" -eq 0 ]; then
        apt-get -qq "${options[@]}" update
        updated=1
    fi
    echo "Fetching Debian's source of $package ($suite) into $deps/$folder"
    # apt-get checks the files against the signed source index; dpkg-source unpacks them.
    (cd "$deps/download" && apt-get -qq "${options[@]}" source --download-only "$package")
    dsc="$(ls "$deps"/download/"${package}"_*.dsc | head -n 1)"
    rm -rf "$deps/$folder.partial"
    dpkg-source --no-check -x "$dsc" "$deps/$folder.partial" >/dev/null
    mv "$deps/$folder.partial" "$deps/$folder"
}
unpack libglu libglu
unpack gmp gmp
unpack mpfr4 mpfr
# Debian's GMP source leaves out the manual (not free under Debian's rules), which configure still lists.
[ -f "$deps/gmp/doc/Makefile.in" ] ||
    { mkdir -p "$deps/gmp/doc" && printf 'all install check clean distclean:\n.PHONY: all install check clean distclean\n' \
        >"$deps/gmp/doc/Makefile.in"; }

# emcc runs node on its own tools from /usr/share/nodejs, which a node not from Debian does not search.
export NODE_PATH=/usr/share/nodejs
# One library ($1: gmp or mpfr) for one variant ($2), $3 the variant's extra compile flags; configure's tests each
# run emcc, so configure is slow (a minute or two) and its answers are cached per variant.
build() {
    local library="$1" variant="$2" flags="$3"
    local prefix="$numbers/$variant" work="$deps/build/$library-$variant"
    local -a extra=()
    [ -f "$prefix/lib/lib$library.a" ] && return 0
    echo "Building $library for WebAssembly ($variant) in $work"
    rm -rf "$work" && mkdir -p "$work"
    if [ "$library" = gmp ]; then
        # Plain C (no assembly), with the C++ classes that CGAL's exact rationals are; GMP's generators of tables
        # run on the build machine.
        extra=(--disable-assembly --enable-cxx CC_FOR_BUILD=gcc)
    else
        extra=("--with-gmp=$prefix")
    fi
    (cd "$work" &&
        emconfigure "$deps/$library/configure" -C --host=none --build="$(gcc -dumpmachine)" --disable-shared \
            --enable-static --prefix="$prefix" "${extra[@]}" CFLAGS="-O3 $flags" \
            CXXFLAGS="-O3 -fwasm-exceptions $flags" >configure.log 2>&1 &&
        emmake make -j "$jobs" >make.log 2>&1 && make install >install.log 2>&1) ||
        { echo "Building $library ($variant) failed: see $work/*.log" >&2; return 1; }
}
# The two variants side by side: configure runs one test at a time, so two of them keep two processors busy.
build gmp one-thread "" && build mpfr one-thread "" &
first=$!
build gmp threads -pthread && build mpfr threads -pthread &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
if [ "$status" -ne 0 ] || ! ready; then
    echo "wasm-deps.sh: the WebAssembly dependencies are not complete in $deps" >&2
    exit 1
fi
echo "WebAssembly dependencies: $deps"
