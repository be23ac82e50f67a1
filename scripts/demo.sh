#!/usr/bin/env bash
# Runs VELK on the bundled example installation in a scratch directory:
# the example captures are filed into boards, then the board menu opens.
# Nothing outside the scratch directory is touched.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
demo="${VELK_DEMO_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/velk-demo.XXXXXX")}"
mkdir -p "$demo"
cp -r "$here/examples/." "$demo/"
export VELK_HOME="$demo"
export VELK_DRIVE_C="$demo/drive-c"
mkdir -p "$VELK_DRIVE_C"
cd "$demo"
echo "Demo installation in $demo"
if ls "$demo"/captures/*.TXT >/dev/null 2>&1; then
  exec "$here/build/velk" X 'C:\CAPTURES\*.TXT' "$@"
fi
exec "$here/build/velk" "$@"
