# Twenty armoured cars on a generated terrain, driven through their channels and by move-to orders,
# beside twenty bare wheeled hulls of the physics test support and, where Bullet is installed,
# twenty of Bullet's raycast vehicles on the same heights.
bench_use_physic_fakes(bench_${name})
# The physics objects are linked directly: a vehicle type registers itself from a source nothing
# else refers to, which a static library would leave out.
target_link_libraries(bench_${name} PRIVATE physic_objects lands_objects outside_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
bench_compare_with_bullet(bench_${name})
