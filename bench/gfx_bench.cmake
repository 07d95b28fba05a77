# Mesa's software renderer (llvmpipe through EGL without a surface), where its development files
# are installed, draws the same triangles beside the rasteriser (the source tests
# CORE_BENCH_LLVMPIPE).
find_package(OpenGL QUIET COMPONENTS OpenGL EGL)
if(OpenGL_OpenGL_FOUND AND OpenGL_EGL_FOUND)
  target_link_libraries(bench_${name} PRIVATE OpenGL::OpenGL OpenGL::EGL)
  target_compile_definitions(bench_${name} PRIVATE CORE_BENCH_LLVMPIPE=1)
endif()
