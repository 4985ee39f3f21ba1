// Reading outside text files: bytes become UTF-8 text with "\n" line ends.
#pragma once

#include <string>
#include <string_view>

namespace halvora::text {

// Valid UTF-8 stays as it is; anything else is taken as Windows-1252, where every
// byte decodes (the five bytes that code page leaves undefined become the control
// characters of the same code). "\r\n" and a lone "\r" become "\n".
std::string decode_text(std::string_view bytes);

// Reads a whole file and decodes it. Throws std::runtime_error naming the path
// when the file cannot be opened or read (missing, a folder, no access).
std::string read_text_file(const std::string& path);

}  // namespace halvora::text
