// Code page 1251, the code page of every record's and message's text: one table for the engine's
// wide text and the desktop's UTF-8.
#pragma once

#include <cstdint>

namespace plat {

// The character of a byte; 0x98, unassigned in the code page, keeps U+0098 so that every byte
// survives the way there and back.
char16_t cp1251_character(uint8_t byte);

// The byte of a character, or -1 when the code page lacks it.
int cp1251_byte(uint32_t code);

}  // namespace plat
