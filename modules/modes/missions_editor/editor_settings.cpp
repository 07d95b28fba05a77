#include "missions_editor/editor_settings.h"

t_view_settings view_settings;
int32_t show_map = 1;
int32_t show_text = 1;
int32_t show_help = 0;
