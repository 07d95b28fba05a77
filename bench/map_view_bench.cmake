# The missions editor's map view: its classes linked in with the modes module's, the renderer,
# font, texture, mesh and window stand-ins from the built outside module.
target_link_libraries(bench_${name} PRIVATE modes_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_BIN_DIR="${CORE_BIN_DIR}")
add_dependencies(bench_${name} outside)
