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

# The libraries link by the same rule.  A folder's CMakeLists.txt names its
# library's links in velk_module(<name> DEPS ... CORE_DEPS ...); each
# velk_<folder> there must stand on a lower floor.  The board store (the
# model) and every core (CORE_DEPS) must not reach terminal/ or ui/ through
# any chain of links, and neither may the test fixture library, so their
# tests build without the screen kit.
declare -A deps core_deps
for dir in "${!floor[@]}" "$fixtures"; do
  cmake_file=$dir/CMakeLists.txt
  [ -f "$cmake_file" ] || continue
  section=DEPS
  for word in $(sed 's/#.*//' "$cmake_file" | tr '()' '  '); do
    case "$word" in
      DEPS|TEST_DEPS|CORE|CORE_DEPS) section=$word; continue ;;
      velk_module|velk_"$dir"|velk_"$dir"_core|velk_testing) continue ;;
      velk_*) ;;
      *) continue ;;
    esac
    target=${word#velk_}
    if [ -z "${floor[$target]:-}" ]; then
      echo "$cmake_file: links $word, which is no library of a floor"
      bad=1
      continue
    fi
    if [ "$dir" != "$fixtures" ] && upward "${floor[$dir]}" "${floor[$target]}"; then
      echo "$cmake_file: $dir/ (floor $((floor[$dir] / 10))) links $word (floor $((floor[$target] / 10)))"
      bad=1
    fi
    case $section in
      CORE_DEPS) core_deps[$dir]+=" $target" ;;
      TEST_DEPS|CORE) ;;
      *) deps[$dir]+=" $target" ;;
    esac
  done
done

# reaches_screen LIBRARY...: prints the first chain of links from one of the
# folders' libraries to terminal/ or ui/.
reaches_screen() {
  local -A seen=()
  local -a queue=() via=()
  local f d
  for f in "$@"; do queue+=("$f"); via+=("$f"); done
  while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}; local path=${via[0]}
    queue=("${queue[@]:1}"); via=("${via[@]:1}")
    [ -n "${seen[$f]:-}" ] && continue
    seen[$f]=1
    if [ "$f" = terminal ] || [ "$f" = ui ]; then
      echo "$path"
      return 0
    fi
    for d in ${deps[$f]:-}; do queue+=("$d"); via+=("$path -> $d"); done
  done
  return 1
}

screen_free=(boards "$fixtures")
for dir in "${!core_deps[@]}"; do screen_free+=("${dir}_core"); done
for lib in "${screen_free[@]}"; do
  case $lib in
    *_core) chain=$(reaches_screen ${core_deps[${lib%_core}]}) || continue; chain="$lib -> $chain" ;;
    *) chain=$(reaches_screen "$lib") || continue ;;
  esac
  echo "velk_$lib must link no screen, but links $chain"
  bad=1
done
exit $bad
