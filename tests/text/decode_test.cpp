/*
 * Checks decoding of bytes to UTF-8 with "\n" line ends, first in memory and then through a file.
 * Input that is not valid UTF-8 is read as Windows-1252.
 */
#include "text/decode.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using halvora::text::decode_text;
using halvora::text::read_text_file;

TEST(DecodeText, KeepsValidUtf8AndNormalisesLineEnds) {
    EXPECT_EQ(decode_text("a\r\nb\rc\nd"), "a\nb\nc\nd");
    // The first "\r" ends a line by itself and "\r\n" ends one more: two line ends, not three.
    EXPECT_EQ(decode_text("\r\r\n"), "\n\n");
    EXPECT_EQ(decode_text("Gr\xc3\xbc\xc3\x9f"), "Gr\xc3\xbc\xc3\x9f");
}

TEST(DecodeText, FallsBackToWindows1252) {
    // A no-break space in a timestamp, as real exports write it.
    EXPECT_EQ(decode_text("p.\xa0m."), "p.\xc2\xa0m.");
    EXPECT_EQ(decode_text("\x80"), "\xe2\x82\xac");          // euro sign
    EXPECT_EQ(decode_text("\x81\x8d\x8f\x90\x9d"), "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d");  // undefined bytes
    EXPECT_EQ(decode_text("\xe9\r\n"), "\xc3\xa9\n");
    // Overlong and surrogate forms are not UTF-8.
    EXPECT_EQ(decode_text("\xc0\xaf"), "\xc3\x80\xc2\xaf");
    // Read byte by byte as Windows-1252, giving three characters.
    EXPECT_EQ(decode_text("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xe2\x82\xac");
}

TEST(ReadTextFile, NamesThePathWhenItCannotRead) {
    auto dir = std::filesystem::temp_directory_path();
    // A missing file, a directory and a device that never ends: the last must fail instead of
    // being read forever.
    for (std::string path : {(dir / "halvora-no-such-file.e2k").string(), dir.string(), std::string("/dev/zero")}) {
        try {
            read_text_file(path);
            FAIL() << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    auto file = dir / "halvora-decode-test.txt";
    // Binary mode keeps "\r\n" as written, and the temporary stream is closed at the end of this
    // statement, before the read.
    std::ofstream(file, std::ios::binary) << "x\r\ny";
    EXPECT_EQ(read_text_file(file.string()), "x\ny");
    std::filesystem::remove(file);
}
