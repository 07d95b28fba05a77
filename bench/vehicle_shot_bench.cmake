# The vehicle base on the test chassis (the physics fakes) with the model and shape stand-ins.
target_link_libraries(bench_${name} PRIVATE physic_fakes outside_objects)
target_compile_definitions(bench_${name} PRIVATE CORE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
