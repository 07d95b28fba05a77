# The collision service with the terrain, clip map and flora of the lands module's objects and the
# outside stand-ins; Bullet's collision world runs the same shapes beside it where Bullet is
# installed.
target_link_libraries(bench_${name} PRIVATE lands_objects outside_objects)
find_package(Bullet QUIET)
if(BULLET_FOUND)
  target_include_directories(bench_${name} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(bench_${name} PRIVATE ${BULLET_LIBRARIES})
  target_compile_definitions(bench_${name} PRIVATE CORE_BENCH_BULLET=1)
endif()
