# The missions editor's reader, linked in with the modes module's classes.
target_link_libraries(bench_${name} PRIVATE modes_objects)
