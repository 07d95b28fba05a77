// The map-objects text file: the map records of the whole map or of the selection as plain text,
// one key per field, and its reading back into the whole map. Lines end with a line feed alone.
//
// Files: map_text_fields.h (the keys of each record, one list read by both directions),
// map_text_export.cpp (the writer), map_text_import.cpp (the reader).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct t_missions_editor_state;

class h_objman;
struct t_map_objects;

// The largest file the import reads.
inline constexpr size_t MAP_TEXT_MAX_BYTES = size_t{64} << 20;

// The text of a set. With a world, the sections of its height-map generator, erosion generator
// and environment follow the zones (each only when the object exists and gives its edit record).
// Buildings receive their catalogue file name in their Name field.
std::string format_map_objects(t_missions_editor_state& state, t_map_objects& set, h_objman* world);

// Writes the whole map (whole) or the selection to editor_path, through a temporary file beside
// it that then takes its place; a file that cannot be written is shown in a box and an old file
// there stays as it was. Marks the AI script saved. False when nothing was written.
bool export_map_objects(t_missions_editor_state& state, bool whole);

// Asks for a file ("exported.txt" proposed) and reads it: replace empties the whole map first,
// else the file's records are added to it. A cancelled picker or a file that cannot be read
// whole changes nothing. False when cancelled or when the file could not be read or understood.
bool import_map_objects(t_missions_editor_state& state, bool replace);

// The reading of a text already in memory, into the whole map (emptied first with replace). A
// section that cannot be found ends the reading with the failure box; the records read before
// stay. False on such a failure.
bool import_map_objects_text(t_missions_editor_state& state, std::string_view text, bool replace);
