#!/usr/bin/env bash
# Fails when a folder includes from a folder above it, or when code outside
# platform/ includes a system GUI or database library directly.
set -u
top=${1:-$(dirname "$0")/..}
cd "$top" || exit 2
order="platform foundation store frame editor ole windows script mail konferra"
folders=()
for folder in $order; do [ -d "$folder" ] && folders+=("$folder"); done
# One pass over every include line; awk ranks both ends of each.
grep -rnE '#include[[:space:]]*[<"]' "${folders[@]}" --include='*.h' --include='*.cpp' 2>/dev/null |
  awk -v order="$order" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
      split($0, path, "/"); mine = path[1]
      if (match($0, /#include[[:space:]]*"[a-z0-9]+\//)) {
        inc = substr($0, RSTART, RLENGTH); sub(/.*"/, "", inc); sub(/\/$/, "", inc)
        if ((inc in rank) && rank[inc] > rank[mine]) { print "layering: " $0; bad = 1 }
      }
      if (mine != "platform" && $0 ~ /#include[[:space:]]*<(Q[A-Za-z]*|sqlite3\.h|sodium\.h)/) {
        print "layering: " mine " uses a platform library directly: " $0; bad = 1
      }
    }
    END { if (!bad) print "layering: clean"; exit bad }'
