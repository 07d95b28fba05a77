# The physics records come from the physic module's objects; Bullet, when installed, runs the
# same scene beside them for comparison.
target_link_libraries(bench_${name} PRIVATE physic_objects)
find_package(Bullet QUIET)
if(BULLET_FOUND)
  target_include_directories(bench_${name} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(bench_${name} PRIVATE ${BULLET_LIBRARIES})
  target_compile_definitions(bench_${name} PRIVATE CORE_BENCH_BULLET=1)
endif()
