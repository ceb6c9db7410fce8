#!/usr/bin/env bash
# Fails when the folders' includes form a cycle: dependencies run one way (the program on the
# parts, the parts on the runtime and the engine folders, those on the platform layer).
# A folder is a top-level folder of the repository (show, runtime, parts, render, ...), or one
# program below tools/, tests/, bench/ or web/ (tools/forge with its subfolders is one). It
# depends on another when one of its files includes "other/name.h", a path from the root.
# usage: scripts/check-includes.sh [ROOT]   (default: the repository this script is in)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
# Build folders and hidden folders hold no sources of ours.
find . \( -path './build*' -o -path './.*' \) -prune -o \
     -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
    xargs -0 grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' |
    awk '
        function folder(path,  p, n) {
            sub(/^\.\//, "", path)
            n = split(path, p, "/")
            if (n > 2 && (p[1] == "tools" || p[1] == "tests" || p[1] == "bench" || p[1] == "web"))
                return p[1] "/" p[2]
            return p[1]
        }
        {
            file = $0; sub(/:.*/, "", file)
            header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
            # Only paths from the root count (not system headers or headers beside the file).
            if ((getline line < header) < 0) next
            close(header)
            from = folder(file); to = folder(header)
            if (from != to) print from, to, file
        }' | sort -u >"$edges"

# tsort orders the folders and names the folders of every loop it meets on standard error.
status=0
loops=$(cut -d' ' -f1,2 "$edges" | sort -u | tsort 2>&1 >/dev/null) || status=$?
if [ $status -ne 0 ] || [ -n "$loops" ]; then
    folders=$(echo "$loops" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | sort -u)
    echo "include cycle between folders:" $folders
    # Every include from one folder of a loop into another.
    while read -r from to file; do
        if grep -qxF "$from" <<<"$folders" && grep -qxF "$to" <<<"$folders"; then
            echo "  $file includes $to/"
        fi
    done <"$edges"
    exit 1
fi
echo "no include cycle between the $(cut -d' ' -f1,2 "$edges" | tr ' ' '\n' | sort -u | wc -l) folders"
