#!/usr/bin/env bash
# The compiler launcher of the shared precompiled headers (ZelSharedPch.cmake):
# runs the compile it is given and, when that made a header image
# (-o <image>.pch), writes "<image>.pch.sum" beside it: a checksum of what the
# image was made from, which the compiler cache hashes in place of the image
# (CCACHE_PCH_EXTSUM). The image itself names the checkout it was built in; the
# checksum leaves the checkout's folders out, so compiles that use the image
# hit the cache from another checkout too.
# usage: zel_pch_compile.sh <source root> <compiler> <arguments...>
set -euo pipefail
root="$1"
shift
"$@"

out=""
depfile=""
args=("$@")
for ((i = 0; i < ${#args[@]} - 1; i++)); do
    case "${args[i]}" in
    -o) out="${args[i + 1]}" ;;
    -MF) depfile="${args[i + 1]}" ;;
    esac
done
[[ "$out" == *.pch ]] || exit 0
if [[ -z "$depfile" || ! -f "$depfile" ]]; then
    # Without the list of headers read no checksum can be trusted: the cache
    # then hashes the image itself (hits in this checkout only).
    rm -f "$out.sum"
    exit 0
fi

build="$(pwd -P)"
relative() { sed -e "s|$build|<build>|g" -e "s|$root|<root>|g"; }
{
    "$1" --version
    printf '%s\n' "${args[@]}" | relative
    # The depfile: "<output>: <input> <input> \" lines; every input, in order,
    # with its content's checksum.
    sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d' |
        xargs -d '\n' sha256sum -- | relative
} | sha256sum | cut -d' ' -f1 >"$out.sum.tmp"
mv "$out.sum.tmp" "$out.sum"
