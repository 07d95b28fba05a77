# Twenty tanks and forty soldiers on the demo level's ground, their state packed by the network
# object's coder and taken by a second world that follows.
bench_use_physic_fakes(bench_${name})
# The physics, terrain and outside objects are linked directly: each registers its class from a
# source nothing else refers to, which a static library would leave out.
target_link_libraries(bench_${name} PRIVATE physic_objects lands_objects outside_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
