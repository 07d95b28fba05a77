# cmake --install <build> --prefix <prefix> lays out a game folder that runs as it is:
#   <prefix>/bin        the host and the module libraries, with the shared libraries in bin/lib
#   <prefix>/demo       the demo level (program cache, settings, level folder, models, sounds),
#                       its out/ folder and a link bin -> ../bin, so that the host runs there:
#                       cd <prefix>/demo && bin/core "i_startmode:startmode, bin,-p:world.ca"
# Installed binaries find bin/lib through a run path relative to themselves, as built ones do.
# They are built with that run path and no other: a run path CMake makes for the build tree is
# padded with empty entries (room to rewrite it at install), and an empty entry is the current
# folder, where packs and patches are unpacked.
set_target_properties(core PROPERTIES INSTALL_RPATH "$ORIGIN/lib" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS core RUNTIME DESTINATION bin COMPONENT bin)
install(TARGETS platform_ui Dorarid LIBRARY DESTINATION bin/lib COMPONENT bin)
set_target_properties(platform_ui Dorarid PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)

# The demo level: everything of data/demo; its sounds go where the audio manager looks for them
# (data/sounds of the game folder).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/demo/ DESTINATION demo COMPONENT demo PATTERN sounds EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/demo/sounds DESTINATION demo/data COMPONENT demo)
install(DIRECTORY DESTINATION demo/out COMPONENT demo)
install(CODE "file(CREATE_LINK ../bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/demo/bin\" SYMBOLIC)" COMPONENT demo)
