# The missions editor's load of a generated mission beside the object manager's load of the same
# cache: the editor linked in with the modes module's classes, the world's modules from the build.
target_link_libraries(bench_${name} PRIVATE modes_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_BIN_DIR="${CORE_BIN_DIR}")
add_dependencies(bench_${name} physic outside)
