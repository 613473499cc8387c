#!/usr/bin/env bash
# The folders of src/ are layers, lowest first; a file includes from its own folder and the
# layers under it. Prints each include that reaches up (or across, between the two programs)
# and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(platform core localisation execution filelist settings commands batch app cli windows)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    folder=${layers[i]}
    above=("${layers[@]:i+1}")
    # The window program and the command-line tool stand side by side at the top.
    [[ $folder == cli ]] && above=(windows)
    [[ $folder == windows ]] && above=(cli)
    ((${#above[@]})) || continue
    pattern="^#include \"($(IFS='|'; echo "${above[*]}"))/"
    if found=$(grep -rnE "$pattern" "src/$folder"); then
        echo "$found" | sed "s/\$/   (up from $folder)/"
        status=1
    fi
done
unknown=$(find src -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort |
    grep -vxE "$(IFS='|'; echo "${layers[*]}")" || true)
if [[ -n $unknown ]]; then
    echo "tools/check-layers.sh: folders without a layer: $unknown"
    status=1
fi
((status == 0)) && echo "Layers: no include reaches up"
exit $status
