// The buildings editor's values in the user's settings store (key
// "SOFTWARE\Ferrum\BuildingsEditor", text values): the view settings written when the window
// closes, and the hand-over of the missions editor ("Building" or "Object" with rotation angles),
// read once by the start-up, which then chooses the start mode.
#pragma once

class h_buildingseditor;

// Writes "Building" and "Object" empty, the bounding boxes switch, the scale, the view angles and
// the camera's x and y. Nothing when the key cannot be created.
void buildings_editor_write_settings(h_buildingseditor* editor);
// The last step of the start-up: the mesh viewer, the building preview or free editing, then the
// view values the store holds.
void buildings_editor_start_mode(h_buildingseditor* editor);
