# Two hundred soldiers on the demo level's terrain, beside two hundred bare foot-soldier bodies
# and, where Bullet is installed, two hundred of Bullet's kinematic character controllers on the
# same heights.
if(NOT TARGET physic_fakes)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/physic/support ${CMAKE_BINARY_DIR}/physic-fakes-build)
endif()
# The physics, terrain and outside objects are linked directly: each registers its class from a
# source nothing else refers to, which a static library would leave out.
target_link_libraries(bench_${name} PRIVATE physic_objects physic_fakes lands_objects outside_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
find_package(Bullet QUIET)
if(BULLET_FOUND)
  target_include_directories(bench_${name} SYSTEM PRIVATE ${BULLET_INCLUDE_DIRS})
  target_link_libraries(bench_${name} PRIVATE ${BULLET_LIBRARIES})
  target_compile_definitions(bench_${name} PRIVATE CORE_BENCH_BULLET=1)
endif()
