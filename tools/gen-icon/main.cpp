// gen-icon FILE: writes the window icon, a 32 x 32 icon file of one 32-bit
// image: a building standing on three piles in the ground, on a rounded
// square. The output is the same on every run.
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr int kSize = 32;

struct Rgba {
    std::uint8_t r, g, b, a;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kSky{0x1f, 0x3a, 0x5f, 0xff};
constexpr Rgba kGround{0x8b, 0x6b, 0x3d, 0xff};
constexpr Rgba kBuilding{0xf2, 0xf2, 0xf2, 0xff};
constexpr Rgba kWindow{0x1f, 0x3a, 0x5f, 0xff};
constexpr Rgba kPile{0xc8, 0xc8, 0xc8, 0xff};

using Image = std::array<std::array<Rgba, kSize>, kSize>;  // [row from the top][column]

void fill(Image& img, int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) img[y][x] = c;
}

bool inside_rounded_square(int x, int y) {
    constexpr int r = 5, lo = 1, hi = kSize - 2;
    if (x < lo || x > hi || y < lo || y > hi) return false;
    int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
    int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
    int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

Image draw() {
    Image img;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            img[y][x] = !inside_rounded_square(x, y) ? kClear : (y >= 22 ? kGround : kSky);
    fill(img, 8, 6, 23, 21, kBuilding);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) fill(img, 10 + col * 3 + col / 2, 8 + row * 3, 11 + col * 3 + col / 2, 9 + row * 3, kWindow);
    for (int x : {9, 15, 21}) fill(img, x, 22, x + 1, 28, kPile);
    return img;
}

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// An icon file: its directory of one entry, then the image as a device-
// independent bitmap (double height: colours bottom row first, then the mask).
std::string ico(const Image& img) {
    constexpr std::uint32_t pixels = kSize * kSize * 4, mask = kSize * (kSize / 8), header = 40;
    std::string out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, 1);  // one image
    out += static_cast<char>(kSize);
    out += static_cast<char>(kSize);
    out += '\0';  // no palette
    out += '\0';
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, header + pixels + mask);
    put32(out, 22);  // where the image starts
    put32(out, header);
    put32(out, kSize);
    put32(out, 2 * kSize);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // uncompressed
    put32(out, pixels + mask);
    for (int k = 0; k < 4; ++k) put32(out, 0);
    for (int y = kSize - 1; y >= 0; --y)
        for (const Rgba& p : img[y]) {
            out += static_cast<char>(p.b);
            out += static_cast<char>(p.g);
            out += static_cast<char>(p.r);
            out += static_cast<char>(p.a);
        }
    // The alpha channel decides; the mask still marks the clear pixels for old readers.
    for (int y = kSize - 1; y >= 0; --y)
        for (int byte = 0; byte < kSize / 8; ++byte) {
            unsigned bits = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (img[y][byte * 8 + bit].a == 0) bits |= 0x80u >> bit;
            out += static_cast<char>(bits);
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: gen-icon FILE\n";
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << ico(draw());
    file.close();
    if (!file) {
        std::cerr << "gen-icon: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
