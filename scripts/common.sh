# Shared by the scripts: configures and builds one configuration.
# usage: zel_build <config-name> <cmake build type> [extra cmake args...]
# With ZEL_BUILD_ONLY set (a list of target names, given by the calling script)
# only those targets and what they need are built; otherwise every target.
ZEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Set by the scripts only, never taken from the caller's environment.
ZEL_BUILD_ONLY=""

# What the run command starts: the client (its plug-ins and the application
# library come with it) and the dev server; no tests, no benchmarks.
ZEL_RUN_TARGETS="zelvaro app zelvaro-devserver"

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
    local only=()
    if [[ -n "$ZEL_BUILD_ONLY" ]]; then
        read -r -a only <<<"$ZEL_BUILD_ONLY"
        only=(--target "${only[@]}")
    fi
    cmake --build "$dir" --parallel "${ZEL_JOBS:-$(nproc)}" "${only[@]}"
    ZEL_OUT="$dir"
}
