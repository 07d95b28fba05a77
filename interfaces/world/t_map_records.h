// The map records of a mission: what the missions editor places on the map and exchanges with the
// world objects of the mission (flora, buildings, roads, ground works, zones, AI objects) as packed
// arrays. The layouts are fixed byte for byte: 32-bit fields, little-endian, texts NUL-terminated
// and zero-padded. Each record ends with a 4-byte link word that chained the records of a list;
// in exchanged arrays it means nothing and is written as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "t_msg.h"

inline constexpr size_t MAP_NAME_TEXT = 32;   // bytes of a name field, the terminator included
inline constexpr size_t MAP_LABEL_TEXT = 64;  // bytes of a label's text
// The sound link packed into bits 16 and up of a building's Material or a map object's
// Orientation: the n-th sound from 1, 0 for none.
inline constexpr uint32_t map_sound_link(uint32_t word) { return word >> 16; }
// The low 16 bits of such a word: the building's material, the map object's orientation flag.
inline constexpr uint32_t map_sound_low(uint32_t word) { return word & 0xFFFFu; }
// The word of a low part (below 65536) and a sound link.
inline constexpr uint32_t map_sound_word(uint32_t low, uint32_t sound) { return low + (sound << 16); }

struct t_map_label {
  char Text[MAP_LABEL_TEXT];
  uint32_t Color;  // 0xAARRGGBB
  float PosX;
  float PosZ;
  uint32_t link;
};

// A building as it travels to the buildings object: 56 bytes.
struct t_building_entry {
  uint32_t building;  // index in the building catalogue
  float PosX;
  float PosZ;
  float fOffsetY;
  float Angle;
  uint32_t Material;
  char Name[MAP_NAME_TEXT];
};

struct t_map_building {
  int32_t building;  // index in the building catalogue
  float PosX;
  float PosZ;
  float fOffsetY;  // height offset
  float Angle;     // radians, one of the four right angles
  float SizeX;     // half-width, from the catalogue
  float SizeZ;     // half-depth, from the catalogue
  char Name[MAP_NAME_TEXT];
  uint32_t Material;  // low 16 bits material, high 16 bits sound link (n-th sound from 1, 0 none)
  uint32_t link;
};

// A vehicle or infantry unit: the unit itself is an object of the mission world of that name.
struct t_map_technic {
  char Name[MAP_NAME_TEXT];
  float PosX;
  float PosZ;
  float Angle;  // heading in degrees, clockwise from map north
  float Height;
  int32_t Type;  // unit category of the name
  uint32_t link;
};

// A tree, a bush or a mesh object.
struct t_map_object {
  int32_t Type;  // 0..27 trees, 28..42 bushes, 43 and above mesh objects
  float PosX;
  float PosZ;
  float StartPointX;
  float StartPointZ;
  float EndPointX;
  float EndPointZ;
  float Radius;
  float Density;
  float Height;
  uint32_t Flag;         // low 16 bits placement (0 radius, 1 points), high 16 bits 0xFFFF: second option
  uint32_t Orientation;  // low 16 bits orientation option, high 16 bits sound link
  float AngleX;
  float AngleY;
  float AngleZ;
  int32_t Material;
  int32_t Destruction;
  char Texture[MAP_NAME_TEXT];
  float Age;
  float Width;
  uint32_t link;
};

// An AI object of the mission world.
struct t_ai_object {
  char Name[MAP_NAME_TEXT];
  float PosX;
  float PosZ;
  float Leadership;
  float Experience;
  float Morale;
  int32_t Side;  // 0 neutral, 1 allied, 2 enemy
  char LinkName[MAP_NAME_TEXT];
  char Boss[MAP_NAME_TEXT];
  char Script[MAP_NAME_TEXT];
  uint32_t link;
};

// In exchanged arrays the reserved word of a road or ground-work point carries the u16 ordinal of
// its road and the u16 point count of that road.
struct t_road_point {
  int32_t Type;
  float PosX;
  float PosZ;
  float Width;
  float Slope;  // radians
  uint8_t PlaneGround;
  uint8_t Posts;
  uint8_t TrafficSigns;
  uint8_t Gutters;
  uint16_t ordinal;
  uint16_t point_count;
  uint32_t link;
};

struct t_trench_point {
  float TDSlope;        // radians
  float TDOrientation;  // radians
  int32_t Material;     // soil
  int32_t Type;         // kind of ground work
  float PosX;
  float PosZ;
  float Width;
  float Depth;
  uint16_t ordinal;
  uint16_t point_count;
  uint32_t link;
};

struct t_zone_point {
  float PosX;
  float PosZ;
  int32_t HeightOptions;
  float Height;
  float TillageHeight;
  int32_t bPlaneZone;
  int32_t Material;
  int32_t MaterialType;
  int32_t Blur;
  float BlurRadius;
  int32_t BlurType;
  int32_t Texture;
  float TextureX;
  float TextureY;
  float fTextureScale;
  int32_t Colors;
  uint32_t ColorUpper;
  uint32_t ColorLower;
  int32_t Mode;
  int32_t Flowers;
  int32_t GrassSmall;
  int32_t GrassBig;
  int32_t Options;
  int32_t Index;
  int32_t Tillage;
  float TillageAngle;
  float TillageStep;
  uint16_t ordinal;
  uint16_t point_count;
  uint32_t link;
};

static_assert(sizeof(t_map_label) == 80 && offsetof(t_map_label, Color) == 64 && offsetof(t_map_label, link) == 76);
static_assert(sizeof(t_building_entry) == 56 && offsetof(t_building_entry, Material) == 20 &&
              offsetof(t_building_entry, Name) == 24);
static_assert(sizeof(t_map_building) == 68 && offsetof(t_map_building, Name) == 28 &&
              offsetof(t_map_building, Material) == 60 && offsetof(t_map_building, link) == 64);
static_assert(sizeof(t_map_technic) == 56 && offsetof(t_map_technic, Type) == 48 &&
              offsetof(t_map_technic, link) == 52);
static_assert(sizeof(t_map_object) == 112 && offsetof(t_map_object, Flag) == 40 &&
              offsetof(t_map_object, Material) == 60 && offsetof(t_map_object, Texture) == 68 &&
              offsetof(t_map_object, Age) == 100 && offsetof(t_map_object, link) == 108);
static_assert(sizeof(t_ai_object) == 156 && offsetof(t_ai_object, Side) == 52 &&
              offsetof(t_ai_object, LinkName) == 56 && offsetof(t_ai_object, Boss) == 88 &&
              offsetof(t_ai_object, Script) == 120 && offsetof(t_ai_object, link) == 152);
static_assert(sizeof(t_road_point) == 32 && offsetof(t_road_point, PlaneGround) == 20 &&
              offsetof(t_road_point, ordinal) == 24 && offsetof(t_road_point, point_count) == 26 &&
              offsetof(t_road_point, link) == 28);
static_assert(sizeof(t_trench_point) == 40 && offsetof(t_trench_point, PosX) == 16 &&
              offsetof(t_trench_point, ordinal) == 32 && offsetof(t_trench_point, point_count) == 34 &&
              offsetof(t_trench_point, link) == 36);
static_assert(sizeof(t_zone_point) == 116 && offsetof(t_zone_point, ColorUpper) == 64 &&
              offsetof(t_zone_point, Tillage) == 96 && offsetof(t_zone_point, ordinal) == 108 &&
              offsetof(t_zone_point, point_count) == 110 && offsetof(t_zone_point, link) == 112);

// The parameters of a flora kind, handed to a flora object with its entries.
struct t_flora_params {
  int32_t kind = 0;       // the kind word
  std::string kind_name;  // "trees" or "bushes"
  float spread = 0.0f;
  float scale_range = 0.0f;
  int32_t variants = 0;
  int32_t lods = 0;
  float lod_scale = 0.0f;
  int32_t shadow = 0;
};

// MSG_GET_EDIT / MSG_SET_EDIT of a flora object: its map-object entries (the words at 48 and 52
// exchanged) and, when sent, its kind's parameters.
struct t_msg_flora : t_msg {
  uintptr_t count = 0;
  t_map_object* first = nullptr;
  const t_flora_params* params = nullptr;
  t_msg_flora() : t_msg(nullptr, sizeof(t_msg_flora)) {}
};

// MSG_GET_EDIT / MSG_SET_EDIT of the mesh-object effect: a word (32 when the editor sends it), the
// common name, and the entries, whose name field at 68 holds the mesh name.
struct t_msg_objeff : t_msg {
  uint32_t word = 0;
  std::string common_name;
  uintptr_t count = 0;
  t_map_object* first = nullptr;
  t_msg_objeff() : t_msg(nullptr, sizeof(t_msg_objeff)) {}
};

// MSG_GET_EDIT / MSG_SET_EDIT of the map effect: the labels (a chain through their link words when
// the effect answers, a packed block when the editor sends them) and the map image path.
struct t_msg_mapeff : t_msg {
  uintptr_t count = 0;
  t_map_label* first = nullptr;
  std::string map_image;
  t_msg_mapeff() : t_msg(nullptr, sizeof(t_msg_mapeff)) {}
};

// MSG_GET_EDIT / MSG_SET_EDIT of an AI object (executor, commander, observer): its whole record.
// The receiver answers with the record it keeps, and keeps a copy of the one it is given.
struct t_msg_ai_object : t_msg {
  t_ai_object object{};
  t_msg_ai_object() : t_msg(nullptr, sizeof(t_msg_ai_object)) {}
};

// MSG_GET_EDIT / MSG_SET_EDIT of the height-map generator "i_landgen:landgen": nine words.
struct t_msg_landgen_edit : t_msg {
  int32_t smooth = 0;
  int32_t tex_x = 0;
  int32_t tex_y = 0;
  int32_t tex_size = 0;
  int32_t seed = 0;
  int32_t it = 0;
  float m = 0.0f;
  float next = 0.0f;
  float blur = 0.0f;
  t_msg_landgen_edit() : t_msg(nullptr, sizeof(t_msg_landgen_edit)) {}
};

// MSG_GET_EDIT / MSG_SET_EDIT of the erosion generator "i_errosgen:errosgen": eleven words.
struct t_msg_errosgen_edit : t_msg {
  int32_t pass = 0;
  int32_t pass_length = 0;
  float absorb = 0.0f;
  float hei_scale = 0.0f;
  float max = 0.0f;
  float blur_rad = 0.0f;
  float bias = 0.0f;
  float drop = 0.0f;
  float intens = 0.0f;
  float max_rad = 0.0f;
  float m2rad = 0.0f;
  t_msg_errosgen_edit() : t_msg(nullptr, sizeof(t_msg_errosgen_edit)) {}
};
