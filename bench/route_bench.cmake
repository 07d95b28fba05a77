# Routes over the demo level's ground: the tactics service's search beside the plain A*.
bench_use_physic_fakes(bench_${name})
# The physics, terrain and outside objects are linked directly: each registers its class from a
# source nothing else refers to, which a static library would leave out.
target_link_libraries(bench_${name} PRIVATE physic_objects lands_objects outside_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
