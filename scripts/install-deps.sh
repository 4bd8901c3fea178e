#!/usr/bin/env bash
# Installs the Debian packages given as arguments when any is missing.
# As root it runs apt-get; otherwise it prints the line to run and fails.
#
# apt-get installs a missing package with the dependencies it lacks, and it also upgrades installed packages
# that the new ones need at a newer version: Mesa's libraries, for one, require each other at exactly the same
# version, so installing libosmesa6-dev upgrades an older libgl1-mesa-dri or libglapi-mesa. That cannot be
# avoided (--no-upgrade only spares the packages named on the command line, which are not installed anyway),
# so the plan is printed first: what gets installed, and what gets upgraded from which version.
set -euo pipefail

missing=()
for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "(apt-get may upgrade installed packages they need at matching versions, such as Mesa's;" >&2
    echo " 'apt-get install -s --no-install-recommends ${missing[*]}' shows what it would do.)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# "Inst NAME (NEW ...)" installs, "Inst NAME [OLD] (NEW ...)" upgrades.
plan="$(apt-get install -s -y --no-install-recommends "${missing[@]}")"
installs="$(awk '/^Inst / && $3 !~ /^\[/ { printf "%s ", $2 }' <<<"$plan")"
upgrades="$(awk '/^Inst / && $3 ~ /^\[/ { gsub(/[][]/, "", $3); sub(/^\(/, "", $4); printf "  %s %s -> %s\n", $2, $3, $4 }' <<<"$plan")"
echo "Installing: ${missing[*]}"
echo "  (with what they need: ${installs% })"
if [ -n "$upgrades" ]; then
    echo "Upgrading installed packages that these need at newer versions:"
    echo "$upgrades"
fi
apt-get install -y -qq --no-install-recommends "${missing[@]}"
