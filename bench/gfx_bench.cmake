# Mesa's software renderer draws the same triangles beside the rasteriser, where it is installed.
bench_compare_with_llvmpipe(bench_${name})
