#!/usr/bin/env bash
# Installs what building and testing VELK needs (Debian packages) when it
# is missing, then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang-14 and its runtimes build the fuzz targets (scripts/fuzz.sh).
packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev libvterm-dev
          python3 neomutt strace libpcap-dev direwolf tshark clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  # Installed means "install ok installed", not merely known to dpkg.
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || true
    apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq || true
    sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "VELK needs these Debian packages: ${missing[*]}" >&2
    exit 1
  fi
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
