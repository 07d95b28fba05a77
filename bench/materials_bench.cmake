# The material and terrain objects come from the module objects.
target_link_libraries(bench_${name} PRIVATE lands_objects outside_objects)
