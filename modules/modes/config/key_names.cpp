/*
 * Supplies the fixed table that pairs virtual-key codes with the names profile files use for them,
 * handed out as a read-only view. The codes rise from 1 to 222 with gaps and without repeats, and
 * no name occurs twice, so the table can be turned into a lookup in either direction. Since the
 * names are part of the profile format, renaming an entry affects files that already hold the old
 * name.
 */
#include "key_names.h"

namespace {

// Windows virtual-key codes, except that 219 and 221 carry the names the profiles have always
// used for the bracket keys.
const t_key_name KEY_NAMES[] = {
    {1, "VK_LBUTTON"},    {2, "VK_RBUTTON"},     {3, "VK_CANCEL"},      {4, "VK_MBUTTON"},      {8, "VK_BACK"},
    {9, "VK_TAB"},        {13, "VK_RETURN"},     {16, "VK_SHIFT"},      {17, "VK_CONTROL"},     {27, "VK_ESCAPE"},
    {32, "VK_SPACE"},     {33, "VK_PRIOR"},      {34, "VK_NEXT"},       {35, "VK_END"},         {36, "VK_HOME"},
    {37, "VK_LEFT"},      {38, "VK_UP"},         {39, "VK_RIGHT"},      {40, "VK_DOWN"},        {45, "VK_INSERT"},
    {46, "VK_DELETE"},    {48, "VK_0"},          {49, "VK_1"},          {50, "VK_2"},           {51, "VK_3"},
    {52, "VK_4"},         {53, "VK_5"},          {54, "VK_6"},          {55, "VK_7"},           {56, "VK_8"},
    {57, "VK_9"},         {65, "VK_A"},          {66, "VK_B"},          {67, "VK_C"},           {68, "VK_D"},
    {69, "VK_E"},         {70, "VK_F"},          {71, "VK_G"},          {72, "VK_H"},           {73, "VK_I"},
    {74, "VK_J"},         {75, "VK_K"},          {76, "VK_L"},          {77, "VK_M"},           {78, "VK_N"},
    {79, "VK_O"},         {80, "VK_P"},          {81, "VK_Q"},          {82, "VK_R"},           {83, "VK_S"},
    {84, "VK_T"},         {85, "VK_U"},          {86, "VK_V"},          {87, "VK_W"},           {88, "VK_X"},
    {89, "VK_Y"},         {90, "VK_Z"},          {96, "VK_NUMPAD0"},    {97, "VK_NUMPAD1"},     {98, "VK_NUMPAD2"},
    {99, "VK_NUMPAD3"},   {100, "VK_NUMPAD4"},   {101, "VK_NUMPAD5"},   {102, "VK_NUMPAD6"},    {103, "VK_NUMPAD7"},
    {104, "VK_NUMPAD8"},  {105, "VK_NUMPAD9"},   {106, "VK_MULTIPLY"},  {107, "VK_ADD"},        {108, "VK_SEPARATOR"},
    {109, "VK_SUBTRACT"}, {110, "VK_DECIMAL"},   {111, "VK_DIVIDE"},    {112, "VK_F1"},         {113, "VK_F2"},
    {114, "VK_F3"},       {115, "VK_F4"},        {116, "VK_F5"},        {117, "VK_F6"},         {118, "VK_F7"},
    {119, "VK_F8"},       {120, "VK_F9"},        {121, "VK_F10"},       {122, "VK_F11"},        {123, "VK_F12"},
    {124, "VK_F13"},      {125, "VK_F14"},       {126, "VK_F15"},       {127, "VK_F16"},        {128, "VK_F17"},
    {129, "VK_F18"},      {130, "VK_F19"},       {131, "VK_F20"},       {132, "VK_F21"},        {133, "VK_F22"},
    {134, "VK_F23"},      {135, "VK_F24"},       {144, "VK_NUMLOCK"},   {145, "VK_SCROLL"},     {186, "VK_OEM_1"},
    {187, "VK_OEM_PLUS"}, {188, "VK_OEM_COMMA"}, {189, "VK_OEM_MINUS"}, {190, "VK_OEM_PERIOD"}, {191, "VK_OEM_2"},
    {192, "VK_OEM_3"},    {219, "VK_LRBRACKET"}, {220, "VK_OEM_5"},     {221, "VK_RRBRACKET"},  {222, "VK_OEM_7"},
};

}  // namespace

// The view points straight at the static array, so nothing is copied and it stays valid for the
// whole run. Its length comes from the array itself: a new entry is included without a change
// here, but the count of 110 stated in the header must follow. Callers that search by code must
// expect gaps, for example between 145 and 186.
std::span<const t_key_name> key_names() { return KEY_NAMES; }
