/*
 * Defines the shared view_settings object, which starts with its struct's default values.
 */
#include "missions_editor/editor_settings.h"

t_view_settings view_settings;
