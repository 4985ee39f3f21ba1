// Decodes a PNG to RGBA pixels for checks on the drawn images.
#pragma once

#include <png.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

// Pixels lie row by row with four bytes each; at() leaves out the alpha byte.
struct Pixels {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // (x, y) from the top-left corner.
    std::array<int, 3> at(unsigned x, unsigned y) const {
        // With a width of 100, pixel (2, 1) starts at byte 4 * (1 * 100 + 2) = 408.
        const unsigned char* p = &rgba[4 * (static_cast<std::size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
};

inline Pixels decode_png(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw std::runtime_error("not a PNG image");
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    Pixels px;
    px.width = image.width;
    px.height = image.height;
    px.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows without padding, as at() assumes.
    if (!png_image_finish_read(&image, nullptr, px.rgba.data(), 0, nullptr)) throw std::runtime_error("bad PNG image");
    return px;
}
