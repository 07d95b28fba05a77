// The player's game settings as the world's stand-ins take them: the configuration file that the
// main menu and the configurator write ("config.pd" in the environment's data folder) gives the
// display mode the game window and the renderer use, and through the environment the sound
// settings the audio manager reads, the realism rules the vehicles and weapons read, the particle
// quantity the effects read and the texture quality the texture manager reads.
//
// The file is outside input: a value it cannot give sensibly (a side outside 1 to
// MAX_DISPLAY_SIDE, a volume outside 0 to 1 or not a number) is not taken, and the setting keeps
// what the environment's own settings file gave it.
#pragma once

#include <cstdint>
#include <string>

class i_objman;
struct t_env_params;

namespace outside {

// The configuration file's name in the data folder.
inline constexpr const char* GAME_CONFIG_FILE = "config.pd";
// The largest side of a display mode taken from the file.
inline constexpr uint32_t MAX_DISPLAY_SIDE = 8192;

// Reads the configuration file of params.data_folder when there is one: "_sound" goes into the
// volumes and the sound, music and hardware-sound switches; "_realism" into the rules of the
// user's vehicle and of the world (god mode, armour and damage factors, unlimited ammunition,
// fuel and starter charge, engines that stall, barrel wear, crushing, collision damage, the
// impact angle model, the track repair time, tracers); "_effects" into the particle quantity
// and the dust; the texture groups' qualities into the texture quality. Returns whether the file
// was read; without it nothing changes.
bool ApplyGameConfig(t_env_params& params);

// The side of a texture the texture manager creates, for the side it is set to and the
// environment's texture quality: a quarter for low, half for medium, the whole side otherwise
// (never below 16 texels, nor above the side).
uint32_t CreatedTextureSide(uint32_t side, uint32_t quality);

// The display mode of the configuration file in the data folder: "_video" "backbuffer" (width,
// height, ...). false (width and height untouched) when there is no file or it gives no usable
// mode.
bool ReadConfiguredDisplay(const std::string& data_folder, uint32_t* width, uint32_t* height);

// The same for the data folder of the world's environment "i_env:env": false when the world has
// none (yet).
bool ConfiguredDisplay(i_objman* world, uint32_t* width, uint32_t* height);

}  // namespace outside
