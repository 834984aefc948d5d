#!/usr/bin/env bash
# Fails when a folder includes from a folder above it, when code outside
# platform/ includes a system GUI, database or mail library directly, or when a
# header of a folder's detail/ is included from anywhere but that folder
# (and the folders below it) or that folder's tests.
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
      if (mine != "platform" && $0 ~ /#include[[:space:]]*<(Q[A-Za-z]*|sqlite3\.h|sodium\.h|gmime\/|libsecret\/|glib|curl\/)/) {
        print "layering: " mine " uses a platform library directly: " $0; bad = 1
      }
    }
    END { exit bad }'
layers=$?
# Private headers: "a/b/detail/x.h" is for a/b/ and the folders below it
# and for the tests under tests/a/b/.
grep -rnE '#include[[:space:]]*"[^"]*/detail/' "${folders[@]}" tests bench --include='*.h' --include='*.cpp' 2>/dev/null |
  awk '
    {
      file = $0; sub(/:.*/, "", file)
      match($0, /"[^"]*\/detail\//); owner = substr($0, RSTART + 1, RLENGTH - 9)
      if (index(file, owner "/") != 1 && index(file, "tests/" owner "/") != 1) {
        print "layering: a private header of " owner "/ included from outside it: " $0; bad = 1
      }
    }
    END { exit bad }'
private=$?
if [ "$layers" -ne 0 ] || [ "$private" -ne 0 ]; then exit 1; fi
echo "layering: clean"
