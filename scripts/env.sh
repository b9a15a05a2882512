# Shared settings of the build scripts; sourced, not run.
MW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export MW_ROOT
# ccache keys on paths relative to the source root, so a fresh clone in
# another folder hits the cache that earlier builds filled.
export CCACHE_BASEDIR="$MW_ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content
MW_BUILD_DIR=${MW_BUILD_DIR:-$MW_ROOT/build}
MW_JOBS=${MW_JOBS:-$(nproc)}

mw_configure() {
  cmake -S "$MW_ROOT" -B "$MW_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

mw_build() {
  cmake --build "$MW_BUILD_DIR" -j "$MW_JOBS" "$@"
}
