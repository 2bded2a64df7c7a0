#!/usr/bin/env bash
# Checks that every C++ file under source/, tests/, tools/ and bench/ is laid
# out as .clang-format says, and lists the files that are not.
#   scripts/check-format.sh          check (CI)
#   scripts/check-format.sh --fix    reformat those files in place
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
        formatter="$candidate"
        break
    fi
done
if [ -z "$formatter" ]; then
    echo "check-format: clang-format 14 is needed (Debian package clang-format-14)"
    exit 1
fi

mapfile -t files < <(git ls-files -- 'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' \
                                     'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h')

if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i --style=file "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    if ! "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        unformatted+=("$file")
    fi
done

if [ "${#unformatted[@]}" -gt 0 ]; then
    echo "check-format: ${#unformatted[@]} file(s) differ from .clang-format; run scripts/check-format.sh --fix"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
