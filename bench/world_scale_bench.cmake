# The schedulers' member lists live in the outside stand-ins' headers.
target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/outside)
