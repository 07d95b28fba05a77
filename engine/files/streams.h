// Little-endian writes of dwords, floats and length-prefixed strings into a standard stream (for
// tools and tests that build saved records by hand; objects save through t_bin_writer and are
// created from a t_bin_reader), and the file walk that reports files to an object as
// MSG_FILE_FOUND.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class h_object;

void WriteDword(std::ostream& out, uint32_t value);
void WriteString(std::ostream& out, const std::string& text);
void WriteBytes(std::ostream& out, const void* data, size_t n);
void WriteFloat(std::ostream& out, float value);

// Reports every file of the folder matching the pattern to the visitor as MSG_FILE_FOUND;
// searches sub-folders whose own names match the pattern when recursive, entering each folder
// once however many links lead to it. Entries that are not folders are reported whatever they
// are (the visitor decides what to do with a pipe or a device). Returns the number of files for
// which the visitor answered 0.
int32_t EnumFiles(const std::string& folder, const std::string& pattern, h_object* visitor, bool recursive);
