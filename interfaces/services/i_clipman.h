// The clip map "i_clipman:clipman": a square byte grid over the terrain, coarser than it by
// 2^shift, whose non-zero cells mark ground where something stands that a segment must ask the
// flora manager about. Cells are reached by world coordinates and wrap around the map: the cell
// of (x, z) is row (z >> shift) & mask, column (x >> shift) & mask, with x and z converted to
// integers first (truncated toward zero, except in trace_segment, which rounds to the nearest).
//
// The grid is built on the first call after the terrain has its size (or on the object's
// generation step) and is never saved. While it cannot be built the operations answer no
// cells: nothing read or written, get_clip_map null, enum_cells and trace_segment 1.
#pragma once

#include <cstdint>

#include "h_object.h"
#include "i_floraeff.h"
#include "t_math.h"

// A rectangle of integer world coordinates, both corners included.
struct t_clip_rect {
  int32_t x0, z0, x1, z1;
};
static_assert(sizeof(t_clip_rect) == 16);

// Called by enum_cells for each matching integer coordinate with the cell's value.
using t_clip_callback = void (*)(void* user, int32_t x, int32_t z, uint32_t value);

// The match of enum_cells that takes every non-zero cell.
inline constexpr int32_t CLIP_MATCH_ANY = 10;

class i_clipman : public h_object {
 public:
  using h_object::h_object;

  // The grid, row by row (z major); *size (when given) receives the cells per side (0 without a
  // grid). The grid belongs to the clip map and lives as long as it.
  virtual uint8_t* get_clip_map(int32_t* size) = 0;
  // out[i] = the value of the cell under points[i]. 0.
  virtual int32_t get_cells(const t_vec3* points, uint8_t* out, int32_t count) = 0;
  // 1 when a non-zero cell lies under any integer coordinate of any rectangle, else 0.
  virtual int32_t any_set_in_rects(const t_clip_rect* rects, int32_t count) = 0;
  // Every integer coordinate of the rectangle sets its cell to the value's low byte. 0.
  virtual int32_t fill_rect(const t_clip_rect* rect, int32_t value) = 0;
  // Moves each point's x and z to the centre of its cell (not wrapped); returns the cell size
  // in metres (0 without a grid, the points unchanged). Points may be null.
  virtual int32_t snap_to_cells(t_vec3* points, int32_t count) = 0;
  // Calls back for every integer coordinate of the rectangles (in order, rows outer) whose cell
  // equals match, or is non-zero when match is CLIP_MATCH_ANY; a cell is reported once per
  // coordinate, so up to (cell size)^2 times. 1 when nothing matched, else 0.
  virtual int32_t enum_cells(const t_clip_rect* rects, t_clip_callback callback, void* user, int32_t match,
                             int32_t count) = 0;
  // Writes the value's low byte under each point: a value of 0 clears every cell and counts each
  // point; any other value goes only into cells that hold 0. Returns the cells written.
  virtual int32_t stamp_cells(const t_vec3* points, int32_t value, int32_t count) = 0;
  // Walks the query's segment a cell at a time and asks the flora manager at each marked cell
  // where the segment comes within the manager's bounds (t_flora_window): none where it runs
  // clear of every plant, which changes no answer.
  // 0 when flora was met (the query's result fields as the flora left them), else 1.
  virtual int32_t trace_segment(t_flora_query* query) = 0;
};
