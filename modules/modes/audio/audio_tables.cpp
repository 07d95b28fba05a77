/*
 * Holds the constant sound names and impact distances and builds the table of speech phrases. A
 * phrase is known by its position alone: the constructor fills three consecutive ranges of one
 * array, and SpeechPhrase hands out pointers into it. The table is built once, on the first
 * request, and not changed afterwards.
 */
#include "audio_tables.h"

#include <array>
#include <cstdio>
#include <string>

namespace audio {

// The position is the sound's number: 0..5 are the menu sounds, 6 is the "go" call and 7..19 are
// the impact groups, so group 2 is entry IMPACT_FIRST + 2 = 9, "CrashMetal*". The null at 20
// closes the list.
const char* const SOUND_NAMES[21] = {
    "Menu_MoveOver.wav", "Menu_ClickLink.wav", "Menu_ClickWheel.wav",
    "Menu_Accept.wav",   "Menu_Cancel.wav",    "Menu_MoveTrack_a.wav",
    "Comm_Go_01.wav",    "CrashWood*",         "CrashBrick*",
    "CrashMetal*",       "MetalScrew*",        "CrashTree*",
    "CrashBush*",        "MetalSmallScrew*",   "CrashStone*",
    "CrashAvgStone*",    "CrashSmallTree*",    "CrashSmallWood*",
    "CrashTech03*",      "Metal_HitGarbage*",  nullptr,
};

// One {min, max} pair per impact group, counted from 0 without the IMPACT_FIRST offset of
// SOUND_NAMES.
const t_impact_distances IMPACT_DISTANCES[IMPACT_GROUPS] = {
    {20, 300}, {40, 500}, {60, 700}, {70, 800}, {10, 250}, {5, 120},  {70, 400},
    {20, 350}, {40, 400}, {8, 150},  {15, 200}, {20, 300}, {20, 400},
};

namespace {

// The phrases with fixed texts; the azimuth phrases 30..54 are made below.
struct t_phrase_table {
  // The table owns the texts; the pointers from SpeechPhrase stay valid because no string is
  // altered after construction.
  std::array<std::string, SPEECH_PHRASES> texts;

  // Fills 0..29 from the fixed list, 30..54 with the azimuths and 55..91 from the rest. Inserting
  // a text in the middle renumbers the phrases behind it, so the empty texts must keep their
  // places too.
  t_phrase_table() {
    const char* fixed[] = {"Comm_Go_01.wav",
                           "Comm_Back*",
                           "Comm_Stop*",
                           "Comm_Left_01.wav",
                           "Comm_Right_01.wav",
                           "Comm_Forward_01.wav",
                           "Comm_Throttle*",
                           "Comm_Slow*",
                           "Comm_Short_01.wav",
                           "Comm_TurnOff_01.wav",
                           "Comm_Road_01.wav",
                           "Comm_Mech*",
                           "",
                           "",
                           "Comm_Target*",
                           "Comm_Duplet_01.wav",
                           "",
                           "Comm_OpenFire_01.wav",
                           "Comm_HoldYourFire_01.wav",
                           "GotYou*",
                           "TargetHit*",
                           "Comm_Seeking_01.wav",
                           "Comm_SeekingOff_01.wav",
                           "Comm_Repair_01.wav",
                           "Comm_Bitch*",
                           "Comm_Motherfuck*",
                           "Comm_Damn*",
                           "Driver_Track_01.wav",
                           "Driver_Engine_01.wav",
                           "WeAreBurning?0*"};
    // The azimuth loop writes from 30 on, so a longer fixed list would be partly overwritten and a
    // shorter one would leave a gap.
    static_assert(std::size(fixed) == 30);
    for (size_t i = 0; i < std::size(fixed); ++i) texts[i] = fixed[i];
    // 30..53: every 15 degrees; 54: a full turn, the file of 0 degrees again.
    for (int i = 0; i <= 24; ++i) {
      char name[32];
      // For i = 6 this gives "azimuth_090_01?.wav"; for i = 24 the remainder is 0 and the name is
      // "azimuth_000_01?.wav" again. The '?' stays in the text for the caller's variant character.
      std::snprintf(name, sizeof name, "azimuth_%03d_01?.wav", (i % 24) * 15);
      texts[size_t(30 + i)] = name;
    }
    const char* rest[] = {"range_0050_01?.wav",
                          "range_0100_01?.wav",
                          "range_0200_01?.wav",
                          "range_0500_01?.wav",
                          "range_1000_01?.wav",
                          "range_9999_01?.wav",
                          "Comm_Proj01_01.wav",
                          "Comm_Proj02_01.wav",
                          "Comm_Proj03_01.wav",
                          "Comm_Proj04_01.wav",
                          "Comm_Proj05_01.wav",
                          "target_Tank_01?.wav",
                          "target_Samokhodka_01?.wav",
                          "target_Car_01?.wav",
                          "target_Cannon_01?.wav",
                          "target_BRDM_01?.wav",
                          "target_MTLB_01?.wav",
                          "target_DOT_01?.wav",
                          "target_GrenThrower_01?.wav",
                          "target_MGunner_01?.wav",
                          "target_Commander_01?.wav",
                          "target_InfUnit_01?.wav",
                          "target_Copter_01?.wav",
                          "target_Gunner_01?.wav",
                          "target_Tankist_01?.wav",
                          "target_Radist_01?.wav",
                          "target_Civilian_01?.wav",
                          "Selector0*",
                          "TPURadioNoise.wav",
                          "comm_gunfwd_*",
                          "comm_cover_*",
                          "comm_move2cp_*",
                          "gun_targeting_*",
                          "comm_hatchopen_*",
                          "comm_hatchclose_*",
                          "comm_2target_*",
                          "comm_negoni_*"};
    // 30 fixed + 25 azimuths + 37 here = 92, so the last text lands on index 91 and no slot is
    // left unfilled.
    static_assert(30 + 25 + std::size(rest) == SPEECH_PHRASES);
    for (size_t i = 0; i < std::size(rest); ++i) texts[55 + i] = rest[i];
  }
};

// A local static is constructed on the first call, so the table does not depend on the order in
// which the globals of different sources are initialised.
const t_phrase_table& Phrases() {
  static const t_phrase_table table;
  return table;
}

}  // namespace

// An empty phrase comes back as a valid pointer to "", not as null; only an index out of range
// gives null.
const char* SpeechPhrase(int32_t index) {
  if (index < 0 || index >= SPEECH_PHRASES) return nullptr;
  return Phrases().texts[size_t(index)].c_str();
}

}  // namespace audio
