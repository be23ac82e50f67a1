#!/usr/bin/env bash
# Builds VELK and runs every test, then each fuzz target for a short while
# (VELK_FUZZ_SECONDS each, default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
(cd build && ctest --output-on-failure)
scripts/fuzz.sh "${VELK_FUZZ_SECONDS:-15}"
