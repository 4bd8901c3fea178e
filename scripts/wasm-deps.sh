#!/usr/bin/env bash
# Fetches Debian's source of GLU into build/wasm-deps/libglu for the WebAssembly build (presets wasm, wasm-threads),
# which compiles its tessellator with emcc. apt-get reads a source index of its own, kept in build/wasm-deps/apt, so
# the machine's apt configuration is left as it is and no root is needed. Does nothing when the source is there.
#
#   WASM_DEPS_DIR   where to put it (default build/wasm-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
deps="$(realpath -m "${WASM_DEPS_DIR:-build/wasm-deps}")"
[ -f "$deps/libglu/src/libtess/tess.c" ] && exit 0

# The suite of this machine's Debian (bookworm on Debian 12), whose GLU the native build links.
suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
apt="$deps/apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/download"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >"$apt/sources.list"
options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
         -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1
         -o APT::Sandbox::User="$(id -un)")
echo "Fetching Debian's source of GLU ($suite) into $deps"
apt-get -qq "${options[@]}" update
# apt-get checks the files against the signed source index; dpkg-source unpacks them with Debian's changes applied.
(cd "$deps/download" && apt-get -qq "${options[@]}" source --download-only libglu)
dsc="$(ls "$deps"/download/libglu_*.dsc | head -n 1)"
rm -rf "$deps/libglu.partial"
dpkg-source --no-check -x "$dsc" "$deps/libglu.partial" >/dev/null
mv "$deps/libglu.partial" "$deps/libglu"
echo "GLU source: $deps/libglu ($(basename "$dsc" .dsc))"
