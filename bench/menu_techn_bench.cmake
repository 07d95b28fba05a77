# The main menu's vehicle list of the demo level: the menu's class linked in with the modes
# module's classes, the level loaded through the built modules.
target_link_libraries(bench_${name} PRIVATE modes_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_BIN_DIR="${CORE_BIN_DIR}" CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_${name} lands outside modes physic)
