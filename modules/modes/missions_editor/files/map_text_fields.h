// The keys of the map-objects text, record by record: each function walks one record's fields in
// file order with a visitor, so the writer (which prints) and the reader (which scans) follow one
// list. A visitor offers:
//   lit(text)                         fixed text between the values
//   real(key, float&, decimals)       "%.<decimals>f"
//   integer(key, int32_t&)            "%i"
//   word(key, uint32_t&)              "%i" of the word taken as signed
//   byte(key, uint8_t&)               "%i" of a one-byte flag
//   hex(key, uint32_t&)               "%x" (the key carries the "0x")
//   text(key, char*, size)            a name: an empty one is written "_"
//   label(key, char*, size)           a label text: blanks are written '_'
//   string(key, std::string&)         a name held in a string, as text()
// Every key is written right after the text before it; the record's last line ends with lit("\n").
#pragma once

#include <cstdint>
#include <string>

#include "i_env.h"
#include "missions_editor/map_objects.h"
#include "t_map_records.h"
#include "t_sound_pattern.h"

namespace map_text {

template <class V>
void position(V& v, float& x, float& z) {
  v.real("PosX=", x, 2);
  v.real(",PosZ=", z, 2);
}

template <class V>
void label_fields(V& v, t_map_label& r) {
  position(v, r.PosX, r.PosZ);
  v.hex("\nColor=0x", r.Color);
  v.label("\nText=", r.Text, sizeof r.Text);
  v.lit("\n");
}

template <class V>
void building_fields(V& v, t_map_building& r) {
  position(v, r.PosX, r.PosZ);
  v.real("\nSizeX=", r.SizeX, 2);
  v.real(",SizeZ=", r.SizeZ, 2);
  v.real("\nAngle=", r.Angle, 2);
  v.real("\nfOffsetY=", r.fOffsetY, 2);
  v.word("\nMaterial=", r.Material);
  v.text("\nName=", r.Name, sizeof r.Name);
  v.lit("\n");
}

template <class V>
void technic_fields(V& v, t_map_technic& r) {
  position(v, r.PosX, r.PosZ);
  v.real("\nAngle=", r.Angle, 2);
  v.real("\nHeight=", r.Height, 2);
  v.integer("\nType=", r.Type);
  v.text("\nName=", r.Name, sizeof r.Name);
  v.lit("\n");
}

// The AI object's numbers; its four texts follow (the reader finds them at the next "Boss=").
template <class V>
void ai_numbers(V& v, t_ai_object& r) {
  position(v, r.PosX, r.PosZ);
  v.real("\nExperience=", r.Experience, 2);
  v.real("\nLeadership=", r.Leadership, 2);
  v.real("\nMorale=", r.Morale, 2);
  v.integer("\nSide=", r.Side);
  v.lit("\n");
}

template <class V>
void ai_texts(V& v, t_ai_object& r) {
  v.text("Boss=", r.Boss, sizeof r.Boss);
  v.text("\nLinkName=", r.LinkName, sizeof r.LinkName);
  v.text("\nName=", r.Name, sizeof r.Name);
  v.text("\nScript=", r.Script, sizeof r.Script);
  v.lit("\n");
}

// A map object up to its Name, which is the Type's name (the caller's scratch text).
template <class V>
void map_object_fields(V& v, t_map_object& r, char* name, size_t name_size) {
  position(v, r.PosX, r.PosZ);
  v.word("\nFlag=", r.Flag);
  v.word("\nOrientation=", r.Orientation);
  v.real("\nAge=", r.Age, 2);
  v.real("\nAngleX=", r.AngleX, 4);
  v.real(",AngleY=", r.AngleY, 4);
  v.real(",AngleZ=", r.AngleZ, 4);
  v.real("\nDensity=", r.Density, 5);
  v.real("\nStartPointX=", r.StartPointX, 2);
  v.real(",StartPointZ=", r.StartPointZ, 2);
  v.real(",EndPointX=", r.EndPointX, 2);
  v.real(",EndPointZ=", r.EndPointZ, 2);
  v.real("\nRadius=", r.Radius, 2);
  v.real("\nWidth=", r.Width, 2);
  v.text("\nTexture=", r.Texture, sizeof r.Texture);
  v.integer("\nDestruction=", r.Destruction);
  v.integer("\nMaterial=", r.Material);
  v.real("\nHeight=", r.Height, 2);
  v.text("\nName=", name, name_size);
  v.integer("\nType=", r.Type);
  v.lit("\n");
}

template <class V>
void road_point_fields(V& v, t_road_point& r) {
  position(v, r.PosX, r.PosZ);
  v.byte("\nGutters=", r.Gutters);
  v.byte("\nPlaneGround=", r.PlaneGround);
  v.byte("\nPosts=", r.Posts);
  v.byte("\nTrafficSigns=", r.TrafficSigns);
  v.real("\nSlope=", r.Slope, 5);
  v.real("\nWidth=", r.Width, 2);
  v.integer("\nType=", r.Type);
  v.lit("\n");
}

template <class V>
void trench_point_fields(V& v, t_trench_point& r) {
  position(v, r.PosX, r.PosZ);
  v.real("\nDepth=", r.Depth, 2);
  v.real("\nTDOrientation=", r.TDOrientation, 5);
  v.real("\nTDSlope=", r.TDSlope, 5);
  v.real("\nWidth=", r.Width, 2);
  v.integer("\nMaterial=", r.Material);
  v.integer("\nType=", r.Type);
  v.lit("\n");
}

template <class V>
void zone_point_fields(V& v, t_zone_point& r) {
  position(v, r.PosX, r.PosZ);
  v.integer("\nHeightOptions=", r.HeightOptions);
  v.real(",Height=", r.Height, 2);
  v.integer(",bPlaneZone=", r.bPlaneZone);
  v.integer("\nMaterial=", r.Material);
  v.integer(",MaterialType=", r.MaterialType);
  v.integer("\nBlur=", r.Blur);
  v.real(",BlurRadius=", r.BlurRadius, 5);
  v.integer(",BlurType=", r.BlurType);
  v.integer("\nTexture=", r.Texture);
  v.real(",TextureX=", r.TextureX, 2);
  v.real(",TextureY=", r.TextureY, 2);
  v.real(",fTextureScale=", r.fTextureScale, 2);
  v.integer("\nColors=", r.Colors);
  v.word(",ColorUpper=", r.ColorUpper);
  v.word(",ColorLower=", r.ColorLower);
  v.integer(",Mode=", r.Mode);
  v.integer("\nFlowers=", r.Flowers);
  v.integer(",GrassSmall=", r.GrassSmall);
  v.integer(",GrassBig=", r.GrassBig);
  v.integer(",Options=", r.Options);
  v.integer(",Index=", r.Index);
  v.integer("\nTillage=", r.Tillage);
  v.real(",TillageAngle=", r.TillageAngle, 5);
  v.real(",TillageStep=", r.TillageStep, 2);
  v.real(",Height=", r.TillageHeight, 2);
  v.lit("\n");
}

template <class V>
void sound_fields(V& v, t_sound_pattern& r) {
  position(v, r.PosX, r.PosZ);
  v.word("\nAbsolutePosition=", r.AbsolutePosition);
  v.real("\nRadius=", r.Radius, 5);
  v.text("\nSoundName=", r.SoundName, sizeof r.SoundName);
  v.word("\nEAXEnvironment=", r.EAXEnvironment);
  v.word("\n3DSound=", r.Sound3D);
  v.word("\nLooped=", r.Looped);
  v.real("\nVolume=", r.Volume, 5);
  v.real("\nMinDistance=", r.MinDistance, 5);
  v.real(",MaxDistance=", r.MaxDistance, 5);
  v.real("\nTime=", r.Time, 5);
  v.real(",LifeTime=", r.LifeTime, 5);
  v.real("\nVariance=", r.Variance, 5);
  v.lit("\n");
}

// The generators' and the environment's sections, from their head on.
template <class V>
void landgen_fields(V& v, t_msg_landgen_edit& r) {
  v.lit("\nLandgen\n-----\n");
  v.integer("smooth=", r.smooth);
  v.integer("\ntex x=", r.tex_x);
  v.integer(",tex y=", r.tex_y);
  v.integer(",tex size=", r.tex_size);
  v.integer("\nseed=", r.seed);
  v.integer("\nit=", r.it);
  v.real("\nm=", r.m, 5);
  v.real("\nnext=", r.next, 5);
  v.real("\nblur=", r.blur, 5);
  v.lit("\n");
}

template <class V>
void errosgen_fields(V& v, t_msg_errosgen_edit& r) {
  v.lit("\nErrosgen\n-----\n");
  v.integer("pass=", r.pass);
  v.integer(",pass_length=", r.pass_length);
  v.real("\nabsorb=", r.absorb, 5);
  v.real("\nhei_scale=", r.hei_scale, 5);
  v.real("\nmax=", r.max, 5);
  v.real("\nblur_rad=", r.blur_rad, 5);
  v.real("\nbias=", r.bias, 5);
  v.real("\ndrop=", r.drop, 5);
  v.real("\nintens=", r.intens, 5);
  v.real("\nmax_rad=", r.max_rad, 5);
  v.real("\nm2rad=", r.m2rad, 5);
  v.lit("\n");
}

template <class V>
void environment_fields(V& v, t_msg_env& r) {
  v.lit("\nEnvironment\n-----\n");
  v.real("sun x=", r.sun_x, 5);
  v.real(",sun y=", r.sun_y, 5);
  v.real(",sun z=", r.sun_z, 5);
  v.real("\nwind_b=", r.wind_b, 5);
  v.real(",wind_sp=", r.wind_sp, 5);
  v.real("\nair_temp=", r.air_temp, 5);
  v.real("\nphi=", r.phi, 5);
  v.real("\nwater_h=", r.water_h, 5);
  v.real("\nair_dens=", r.air_dens, 5);
  v.real("\nhorizont=", r.horizont, 5);
  v.integer("\nshad_color=", r.shad_color);
  v.integer(",sun_color=", r.sun_color);
  v.integer(",ambient=", r.ambient);
  v.real("\nmax_hei=", r.max_hei, 5);
  v.real(",fog_min=", r.fog_min, 5);
  v.real(",fog_max=", r.fog_max, 5);
  v.integer(",fog_color=", r.fog_color);
  v.real(",fog_h=", r.fog_h, 5);
  v.real(",underw_h=", r.underw_h, 5);
  v.real("\nfog_k0=", r.fog_k0, 5);
  v.real(",fog_k1=", r.fog_k1, 5);
  v.real(",fog_k2=", r.fog_k2, 5);
  v.integer(",fog_color_uw=", r.fog_color_uw);
  v.real("\nswamp_h=", r.swamp_h, 5);
  v.integer("\nseed=", r.seed);
  v.string("\nlevel_dir=", r.level_dir);
  v.lit("\n");
}

}  // namespace map_text
