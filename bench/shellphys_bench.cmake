# The shell service with the physic module's objects, the lands objects (terrain and collision
# service) and the outside stand-ins; Bullet's rayTest runs the same segments beside it where
# Bullet is installed.
target_link_libraries(bench_${name} PRIVATE physic_objects lands_objects outside_objects)
bench_compare_with_bullet(bench_${name})
