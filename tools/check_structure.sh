#!/usr/bin/env bash
# Keeps the tree in its shape: clang-format's layout (include order included), and includes that
# point only down the layers of docs/design.md.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=0

if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror 2>/tmp/quirno-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/quirno-format.$$ | sed 's/: error: .*/: not as clang-format lays it out/' | sort -u
    failed=1
fi
rm -f /tmp/quirno-format.$$

# folder: the project folders its files may include, besides its own.
declare -A allowed=(
    [util]=""
    [platform]="util"
    [serial]="util platform"
    [state]="util platform serial"
    [ui]="util platform serial state"
    [app]="util platform serial state ui"
)
for folder in "${!allowed[@]}"; do
    pattern="$folder ${allowed[$folder]}"
    pattern="^(${pattern// /|})/"
    while IFS=: read -r file line text; do
        target=$(sed -E 's/.*#include "([^"]*)".*/\1/' <<<"$text")
        if [[ ! $target =~ $pattern ]]; then
            echo "$file:$line: $folder/ may not include $target"
            failed=1
        fi
    done < <(git grep -n '#include "' -- "$folder/")
done

# The platform's headers (termios, ioctl, signals, descriptors) stay in platform/; only the
# program entry chooses backends.
system='<(termios\.h|sys/ioctl\.h|signal\.h|csignal|linux/[^>]*|asm/[^>]*)>'
if git grep -nE "#include $system" -- util serial state ui app; then
    echo "^ platform headers outside platform/"
    failed=1
fi
backends='platform/(serial/(posix_serial|device/termios_device_handle|loopback_serial)|terminal/(terminal_display|terminal_keyboard|memory_display|queue_keyboard))\.h'
if git grep -nE "#include \"$backends\"" -- util serial state ui app ':!app/main.cpp'; then
    echo "^ a backend included outside the program entry"
    failed=1
fi

[ $failed -eq 0 ] && echo "structure: clang-format layout and include layers hold"
exit $failed
