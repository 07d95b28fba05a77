// Stream routines of an object's saved state (little-endian dwords and length-prefixed strings)
// and the file walk that reports files to an object as MSG_FILE_FOUND.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class h_object;

void WriteDword(std::ostream& out, uint32_t value);
void WriteString(std::ostream& out, const std::string& text);
void WriteBytes(std::ostream& out, const void* data, size_t n);

// Reads n bytes. With a budget below n, min(n, 256) bytes are read and thrown away, the
// destination and the budget stay as they are and the result is false. Otherwise the budget
// drops by n and the bytes are read; the end of the stream is not reported (true).
bool ReadBytes(std::istream& in, void* destination, uint32_t n, uint32_t* budget = nullptr);
bool ReadDword(std::istream& in, uint32_t* value, uint32_t* budget = nullptr);
// A float stored as the bits of a dword.
bool ReadFloat(std::istream& in, float* value, uint32_t* budget = nullptr);
void WriteFloat(std::ostream& out, float value);
// Reads a length and then that many characters; the string is unchanged when a read fails.
// The characters come in pieces, so a damaged length never allocates more than the stream holds.
void ReadString(std::istream& in, std::string& text, uint32_t* budget = nullptr);
// Reads a stored count and then min(stored, expected) names into the given strings.
void ReadLinkNames(std::istream& in, std::string* const* names, uint32_t expected, uint32_t* budget = nullptr);

// Reports every file of the folder matching the pattern to the visitor as MSG_FILE_FOUND;
// searches sub-folders whose own names match the pattern when recursive, entering each folder
// once however many links lead to it. Entries that are not folders are reported whatever they
// are (the visitor decides what to do with a pipe or a device). Returns the number of files for
// which the visitor answered 0.
int32_t EnumFiles(const std::string& folder, const std::string& pattern, h_object* visitor, bool recursive);
