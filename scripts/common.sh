# Shared by the scripts: configures and builds one configuration.
# usage: zel_build <config-name> <cmake build type> [extra cmake args...]
# With ZEL_BUILD_ONLY set (a list of target names, given by the calling script)
# only those targets and what they need are built; otherwise every target.
ZEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Set by the scripts only, never taken from the caller's environment.
ZEL_BUILD_ONLY=""

# Wall time of a run's phases: with ZEL_PHASE_LOG naming a file (the test
# command sets it), each phase's start and end are written there, also by the
# scripts the test command starts; zel_phase_summary reads them back.
zel_phase_begin() {
    [[ -n "${ZEL_PHASE_LOG:-}" ]] && echo "begin $EPOCHSECONDS $*" >>"$ZEL_PHASE_LOG"
    return 0
}
zel_phase_end() {
    [[ -n "${ZEL_PHASE_LOG:-}" ]] && echo "end $EPOCHSECONDS $*" >>"$ZEL_PHASE_LOG"
    return 0
}
# One line: every phase begun, in order, with its wall time (m:ss); a phase
# begun and never ended (the run stopped in it) is marked so.
zel_phase_summary() {
    [[ -n "${ZEL_PHASE_LOG:-}" && -f "$ZEL_PHASE_LOG" ]] || return 0
    awk -v now="$EPOCHSECONDS" '
        function mmss(s) { return sprintf("%d:%02d", int(s / 60), s % 60) }
        {
            kind = $1; t = $2; $1 = ""; $2 = ""; name = substr($0, 3)
            if (kind == "begin") { order[++n] = name; start[name] = t; if (!first) first = t }
            else if (kind == "end" && name in start) { took[name] = t - start[name] }
        }
        END {
            if (!n) exit
            line = "wall time:"
            for (i = 1; i <= n; i++) {
                name = order[i]
                if (name in took) part = name " " mmss(took[name])
                else part = name " " mmss(now - start[name]) " (stopped)"
                line = line (i > 1 ? ", " : " ") part
            }
            print line "; total " mmss(now - first)
        }' "$ZEL_PHASE_LOG"
}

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
        # The cache's folder, resolved once and passed on: the test command
        # points HOME at a throw-away folder before the fuzzing configuration
        # is built, and ccache's default folder (under HOME) would go with it.
        if [[ -z "${CCACHE_DIR:-}" ]]; then
            local cache_dir
            cache_dir="$(ccache --get-config cache_dir 2>/dev/null || true)"
            if [[ -n "$cache_dir" ]]; then
                export CCACHE_DIR="$cache_dir"
            fi
        fi
        export CCACHE_NOHASHDIR=1
        export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
        # A shared precompiled header is hashed by the checksum written beside
        # it (cmake/zel_pch_compile.sh), which is the same in every checkout.
        export CCACHE_PCH_EXTSUM=1
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # The sanitizer configuration's compiler is clang++-14 when installed (see
    # cmake/ZelCompiler.cmake); ZEL_SANITIZE_COMPILER=g++ names another for
    # this run. Without it the folder goes back to the default choice, so a
    # run with g++ once does not stick to the folder.
    local compiler=(-UZEL_SANITIZE_COMPILER)
    if [[ -n "${ZEL_SANITIZE_COMPILER+set}" ]]; then
        compiler=(-DZEL_SANITIZE_COMPILER="$ZEL_SANITIZE_COMPILER")
    fi
    local configure=(cmake -S "$ZEL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type"
        "${launcher[@]}" "${compiler[@]}" "$@")
    mkdir -p "$dir"
    "${configure[@]}" 2>&1 >/dev/null | tee "$dir/zel-configure.log" >&2
    # A folder configured with another compiler before (an older build/test
    # made by g++): CMake drops its cache and configures it afresh once, but
    # without the options given on the command line; give them again.
    if grep -q "require your cache to be deleted" "$dir/zel-configure.log"; then
        echo "zel_build: $dir is configured afresh for its new compiler" >&2
        "${configure[@]}" >/dev/null
    fi
    local only=()
    if [[ -n "$ZEL_BUILD_ONLY" ]]; then
        read -r -a only <<<"$ZEL_BUILD_ONLY"
        only=(--target "${only[@]}")
    fi
    cmake --build "$dir" --parallel "${ZEL_JOBS:-$(nproc)}" "${only[@]}"
    ZEL_OUT="$dir"
}
