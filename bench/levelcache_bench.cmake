# The demo level loaded from its program cache through the built modules.
target_compile_definitions(bench_${name} PRIVATE CORE_BIN_DIR="${CORE_BIN_DIR}" CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_${name} lands outside modes)
