// Writing the configuration and profile files: Windows-1251 text with CR LF line ends, written
// whole in place of the old file.
#pragma once

#include <string>
#include <string_view>

namespace pd_text {

// A comment or name typed in the source (UTF-16) as the file's code page holds it.
std::string cp1251(std::u16string_view text);

// Appends the line and CR LF.
void line(std::string& out, std::string_view text);
// Appends "//" + the comment's Windows-1251 bytes and CR LF, after the given indent.
void comment(std::string& out, std::string_view indent, std::u16string_view text);

// A name or label as it may stand in a statement: ';', '{', '}', '%', CR, LF and each character
// of a "//" or "/*" become '_', since any of them would end or hide the statement on reading.
std::string field(std::string_view text);
// True when the text stands in a statement as it is: field() leaves it unchanged.
bool whole_field(std::string_view text);
// A field that begins its statement: as field(), and a '#' at its start (after blanks) becomes
// '_', since a statement that begins with '#' reads back as a directive.
std::string leading_field(std::string_view text);

// Replaces the file whole with the text, the new file writable by its owner (a read-only file
// included); a link at the path is replaced, never followed. Nothing happens for an empty path;
// false on failure, leaving the old file (or none).
bool write_file(const std::string& path, const std::string& text);

// True when the name is a plain file name: not empty, no folder separator, no drive, not "." or
// "..". Names read from program caches that are not go no further than the data folder.
bool plain_name(std::string_view name);

}  // namespace pd_text
