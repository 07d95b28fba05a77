# The shell service with the physic module's objects, the lands objects (terrain and collision
# service) and the outside stand-ins; Bullet's rayTest runs the same segments beside it where
# Bullet is installed.
target_link_libraries(bench_${name} PRIVATE physic_objects lands_objects outside_objects)
find_package(Bullet QUIET)
if(BULLET_FOUND)
  target_include_directories(bench_${name} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(bench_${name} PRIVATE ${BULLET_LIBRARIES})
  target_compile_definitions(bench_${name} PRIVATE CORE_BENCH_BULLET=1)
endif()
