#!/usr/bin/env bash
# Checks the direction of the product's dependencies from its #include lines:
#   engine <- audio core <- processor <- look <- visualisations <- editor <- tools and tests
#   engine <- audio core <- processor <- LV2 entry points
# A folder may include only itself and the folders listed for it; the engine
# is plain C++ and includes no framework header at all. Tools and tests may
# include anything. Lists every include that breaks a rule.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder | the folders its files may include
rules=(
    "source/engine|source/engine"
    "source/audiocore|source/audiocore source/engine"
    "source/processor|source/processor source/audiocore source/engine"
    "source/style|source/style source/processor source/audiocore source/engine"
    "source/visualisations|source/visualisations source/style source/processor source/audiocore source/engine"
    "source/editor|source/editor source/visualisations source/style source/processor source/audiocore source/engine"
    # The LV2 entry points reach the window through the processor only.
    "source/lv2|source/lv2 source/processor source/audiocore source/engine"
)

# Includes that break a rule and are known, as "including file pattern|included file".
exceptions=()

# Folders whose files may include no framework header.
plain_cpp=(source/engine source/audiocore)

allowed_folders_of() {
    local file="$1" rule
    for rule in "${rules[@]}"; do
        case "$file" in
            "${rule%%|*}"/*) echo "${rule#*|}"; return ;;
        esac
    done
}

is_known_exception() {
    local file="$1" target="$2" entry
    for entry in "${exceptions[@]}"; do
        # shellcheck disable=SC2053 # the pattern is meant to match as a glob
        [[ "$file" == ${entry%%|*} && "$target" == "${entry#*|}" ]] && return 0
    done
    return 1
}

# Where a quoted include resolves: beside the including file, or from source/,
# the include root of the product's code. Empty when neither exists (a
# generated header such as the binary data).
resolve() {
    local file="$1" name="$2" candidate
    for candidate in "$(dirname "$file")/$name" "source/$name"; do
        if [ -f "$candidate" ]; then
            realpath -m --relative-to=. "$candidate"
            return
        fi
    done
}

violations=0
report() {
    echo "$1:$2: $3"
    violations=$((violations + 1))
}

checked=0
while IFS= read -r file; do
    allowed=$(allowed_folders_of "$file")
    [ -n "$allowed" ] || continue
    checked=$((checked + 1))

    plain=false
    for folder in "${plain_cpp[@]}"; do
        case "$file" in "$folder"/*) plain=true ;; esac
    done

    while IFS=: read -r line text; do
        if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
            name="${BASH_REMATCH[1]}"
            if $plain && [[ "$name" == *[Jj][Uu][Cc][Ee]* ]]; then
                report "$file" "$line" "includes the framework header <$name>, but ${file%/*} is plain C++"
            fi
        elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            name="${BASH_REMATCH[1]}"
            target=$(resolve "$file" "$name")
            if [ -z "$target" ]; then
                if $plain; then
                    report "$file" "$line" "includes \"$name\", which is not part of ${file%/*}"
                fi
                continue
            fi
            ok=false
            for folder in $allowed; do
                case "$target" in "$folder"/*) ok=true ;; esac
            done
            if ! $ok && ! is_known_exception "$file" "$target"; then
                report "$file" "$line" "includes $target, which ${file%/*} may not depend on"
            fi
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(git ls-files -- 'source/*.cpp' 'source/*.h')

if [ "$violations" -gt 0 ]; then
    echo "check-layering: $violations include(s) break the dependency direction"
    exit 1
fi
echo "check-layering: $checked files follow the dependency direction"
