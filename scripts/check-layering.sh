#!/usr/bin/env bash
# Fails when a folder includes from a folder above it, or when code outside
# platform/ includes a system GUI or database library directly.
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2
order=(platform foundation store frame editor windows script mail ole)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done; echo -1; }
bad=0
for folder in "${order[@]}"; do
  [ -d "$folder" ] || continue
  mine=$(rank "$folder")
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$line")
    theirs=$(rank "$inc")
    if [ "$theirs" -gt "$mine" ]; then
      echo "layering: $line"; bad=1
    fi
  done < <(grep -rnE '#include[[:space:]]*"[a-z0-9]+/' "$folder" --include='*.h' --include='*.cpp' 2>/dev/null)
  if [ "$folder" != platform ]; then
    if grep -rnE '#include[[:space:]]*<(Q[A-Za-z]*|sqlite3\.h|sodium\.h)' "$folder" --include='*.h' --include='*.cpp'; then
      echo "layering: $folder uses a platform library directly"; bad=1
    fi
  fi
done
[ "$bad" = 0 ] && echo "layering: clean"
exit "$bad"
