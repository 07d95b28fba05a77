// How the road, ground-work and zone dialogs build a polyline: a new feature with one point,
// a point appended after the last one, a point inserted after the current one. The new point
// is zeroed but for its position; the caller stores the dialog's values into it.
#pragma once

#include "missions_editor/map_objects.h"

template <class P>
P* feature_last_point(t_point_record<P>& feature) {
  P* last = feature.first;
  while (last && last->next) last = last->next;
  return last;
}

// A feature of one zeroed point at (x, z), appended to the list.
template <class P>
t_point_record<P>* feature_start(t_counted_list<t_point_record<P>>& list, float x, float z) {
  auto* feature = new t_point_record<P>{};
  auto* point = new P{};
  point->PosX = x;
  point->PosZ = z;
  feature->first = point;
  feature->count = 1;
  append_record(list, feature);
  return feature;
}

// A point after the last one: at the last point + (grid, grid) when the feature has one point,
// else continuing the last segment (twice the last point minus the one before it). Null for
// a feature without points.
template <class P>
P* feature_append(t_point_record<P>& feature, float grid) {
  P* before = nullptr;
  P* last = feature.first;
  if (!last) return nullptr;
  while (last->next) {
    before = last;
    last = last->next;
  }
  auto* point = new P{};
  if (!before) {
    point->PosX = last->PosX + grid;
    point->PosZ = last->PosZ + grid;
  } else {
    point->PosX = 2.0f * last->PosX - before->PosX;
    point->PosZ = 2.0f * last->PosZ - before->PosZ;
  }
  last->next = point;
  ++feature.count;
  return point;
}

// A point at the middle between the current point and its successor; null when the current
// point is the last.
template <class P>
P* feature_insert(t_point_record<P>& feature, P* current) {
  if (!current || !current->next) return nullptr;
  auto* point = new P{};
  point->PosX = (current->PosX + current->next->PosX) / 2.0f;
  point->PosZ = (current->PosZ + current->next->PosZ) / 2.0f;
  point->next = current->next;
  current->next = point;
  ++feature.count;
  return point;
}
