# The clip map, the flora manager and the terrain come from the lands module's objects, the height
# generator from the outside stand-ins.
target_link_libraries(bench_${name} PRIVATE lands_objects outside_objects)
