#!/usr/bin/env bash
# Prints every include that runs upward (or sideways) in the floors of the
# source tree and fails when there is one.  A folder includes only folders
# on lower floors; folders on one floor do not include each other.  Test
# files (*_test.cc, *_test_*.h) may also include the shared test fixtures.
# bench/ and fuzz/ stand outside the floors and may include anything.
# errors/ shares the first floor with platform/ and stands on it: the
# run-time error report writes its file through the file layer.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
  [platform]=10 [errors]=11
  [text]=20
  [config]=30
  [terminal]=40
  [ui]=50
  [boards]=60
  [filing]=70 [monitor]=70 [code]=70 [lister]=70 [export]=70 [search]=70
  [browser]=80
  [app]=90
)
fixtures=tests

# upward OWN THEIRS: true when a folder of rank OWN may not include one of
# rank THEIRS (the same or a higher floor; errors/ may include platform/).
upward() {
  [ "$2" -ge "$1" ] && return 0
  [ $(($2 / 10)) -eq $(($1 / 10)) ] && [ "$1" -ne 11 ] && return 0
  return 1
}

bad=0
for dir in "${!floor[@]}"; do
  [ -d "$dir" ] || continue
  own=${floor[$dir]}
  while IFS= read -r file; do
    is_test=0
    case "$file" in *_test.cc|*_test_*.h|*/test_*.h) is_test=1 ;; esac
    while IFS=: read -r line target; do
      [ -n "$target" ] || continue
      [ "$target" = "$dir" ] && continue
      if [ "$target" = "$fixtures" ] && [ $is_test -eq 1 ]; then continue; fi
      theirs=${floor[$target]:-}
      if [ -z "$theirs" ]; then
        echo "$file:$line: includes $target/, which is no floor of the tree"
        bad=1
      elif upward "$own" "$theirs"; then
        echo "$file:$line: $dir/ (floor $((own / 10))) includes $target/ (floor $((theirs / 10)))"
        bad=1
      fi
    done < <(grep -n '^#include "[a-z_]*/' "$file" | sed -E 's/^([0-9]+):#include "([a-z_]+)\/.*/\1:\2/')
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cc' \) | sort)
done
exit $bad
