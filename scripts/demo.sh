#!/usr/bin/env bash
# Runs VELK on the bundled example installation in a scratch directory:
# the example captures are filed into boards, then the board menu opens.
# Nothing outside the scratch directory is touched.
#
# The scratch directory holds VELK.CFG (found through VELK_HOME) and the
# demo's drive C (VELK_DRIVE_C) with the directories VELK.CFG names:
# C:\MAIL\ (the boards), C:\VELK\INDEX\ (board indexes, VELK.RUB),
# C:\QSO\, C:\CODE\, C:\CAPTURES\ with the example captures and C:\MON\ with
# the example monitor captures (split them with Tab, "Monitormitschnitt
# splitten", or velk M 'C:\MON\*.MON').
# Extra arguments go to velk (for example /QUIT, /DELETE).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
demo="${VELK_DEMO_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/velk-demo.XXXXXX")}"
mkdir -p "$demo"
cp -r "$here/examples/." "$demo/"
export VELK_HOME="$demo"
export VELK_DRIVE_C="$demo/drive-c"
mkdir -p "$VELK_DRIVE_C/MAIL" "$VELK_DRIVE_C/VELK/INDEX" "$VELK_DRIVE_C/QSO" \
         "$VELK_DRIVE_C/CODE" "$VELK_DRIVE_C/CAPTURES" "$VELK_DRIVE_C/MON"
cp "$demo"/captures/*.TXT "$VELK_DRIVE_C/CAPTURES/"
cp "$demo"/monitor/*.MON "$VELK_DRIVE_C/MON/"
cd "$VELK_DRIVE_C"
echo "Demo installation in $demo"
exec "$here/build/velk" X 'C:\CAPTURES\*.TXT' "$@"
