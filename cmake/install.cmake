# cmake --install <build> --prefix <prefix> installs the game as games on Linux install:
#   <prefix>/lib/ferrum     the bin folder: the host and the module libraries, with the shared
#                           libraries in lib/ferrum/lib
#   <prefix>/share/ferrum   the demo level (program cache, settings, level folder, models, sounds)
#   <prefix>/bin/ferrum     the launcher: it runs the host in a game folder, by default
#                           $XDG_DATA_HOME/ferrum, which it makes on the first run (the demo copied,
#                           bin linked to lib/ferrum), since the host writes into its game folder
#                           (grid caches, pictures, logs) and the installed tree is not writable.
# Installed binaries find their lib folder through a run path relative to themselves, as built ones
# do. They are built with that run path and no other: a run path CMake makes for the build tree is
# padded with empty entries (room to rewrite it at install), and an empty entry is the current
# folder, where packs and patches are unpacked.
set_target_properties(core PROPERTIES INSTALL_RPATH "$ORIGIN/lib" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS core RUNTIME DESTINATION ${CORE_INSTALL_BIN} COMPONENT bin)
install(TARGETS platform_ui Dorarid LIBRARY DESTINATION ${CORE_INSTALL_BIN}/lib COMPONENT bin)
set_target_properties(platform_ui Dorarid PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)

# The demo level: everything of data/demo; its sounds go where the audio manager looks for them
# (data/sounds of the game folder).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/demo/ DESTINATION ${CORE_INSTALL_DATA} COMPONENT demo
        PATTERN sounds EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/demo/sounds DESTINATION ${CORE_INSTALL_DATA}/data COMPONENT demo)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/ferrum DESTINATION bin COMPONENT bin)
