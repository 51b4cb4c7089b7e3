# Shared by the scripts: configures and builds one configuration.
# usage: zel_build <config-name> <cmake build type> [extra cmake args...]
ZEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

zel_build() {
    local name="$1" type="$2"
    shift 2
    local dir="${ZEL_BUILD_DIR:-$ZEL_ROOT/build/$name}"
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        export CCACHE_BASEDIR="$ZEL_ROOT"
        export CCACHE_NOHASHDIR=1
        export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$ZEL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" --parallel "${ZEL_JOBS:-$(nproc)}"
    ZEL_OUT="$dir"
}
