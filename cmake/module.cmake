# core_module(<name>): builds every .cpp below the calling folder into the module library
# bin/<name>.so. The sources are first an object library <name>_objects, so that tests can link
# the classes of a module directly (static registrations included) without loading it.
function(core_module name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()  # no class yet: no library
  endif()
  add_library(${name}_objects OBJECT ${srcs})
  target_link_libraries(${name}_objects PUBLIC engine platform)
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name} MODULE $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE engine platform)
  core_module_properties(${name})
  # Installed beside the host (cmake/install.cmake), finding bin/lib as the host does.
  # Built with that run path alone (see cmake/install.cmake).
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/lib" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${name} LIBRARY DESTINATION ${CORE_INSTALL_BIN} COMPONENT bin)
endfunction()

# Properties shared by every module library, the test modules included: named <name>.so with no
# "lib" prefix, written to the given folder (the bin folder by default), internal calls bound
# inside the library so that no other module's GetFactory can interpose.
function(core_module_properties name)
  set(dir ${CORE_BIN_DIR})
  if(ARGC GREATER 1)
    set(dir ${ARGV1})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" LIBRARY_OUTPUT_DIRECTORY ${dir})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic -Wl,--undefined=GetFactory)
  if(NOT CORE_FUZZ)
    # clang's sanitizer runtimes live in the executable: only the other builds can demand that a
    # module resolves every symbol itself.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
