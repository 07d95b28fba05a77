# The collision service with the terrain, clip map and flora of the lands module's objects and the
# outside stand-ins; Bullet's collision world runs the same shapes beside it where Bullet is
# installed.
target_link_libraries(bench_${name} PRIVATE lands_objects outside_objects)
bench_compare_with_bullet(bench_${name})
