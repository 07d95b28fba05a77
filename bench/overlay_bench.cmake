# The checkpoint and tactical overlays: their classes linked in with the modes module's, the
# effect manager and the schedulers from the built outside module, the test fakes of the screens.
target_link_libraries(bench_${name} PRIVATE modes_objects)
target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/modes)
target_compile_definitions(bench_${name} PRIVATE CORE_BIN_DIR="${CORE_BIN_DIR}")
add_dependencies(bench_${name} outside)
