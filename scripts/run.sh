#!/usr/bin/env bash
# Installs what is missing, builds the program (release) and starts it on a
# database directory: the one given, else database/ in the checkout. A new
# directory gets the shipped parameter file, so that the first start offers
# to create the database and asks the installation questions.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKONFERRA_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target konferra konferra-dde
dir=$(realpath -m "${1:-$top/database}")
mkdir -p "$dir"
[ -e "$dir/QORVCT.CFG" ] || cp "$top/resources/QORVCT.CFG" "$dir/QORVCT.CFG"
exec "$build/konferra/konferra" "-d$dir"
