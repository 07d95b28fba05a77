# The terrain object and the outside stand-ins it generates with come from the module objects.
target_link_libraries(bench_${name} PRIVATE lands_objects outside_objects)
