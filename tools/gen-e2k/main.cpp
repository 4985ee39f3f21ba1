// gen-e2k OUT [--storeys N] [--grid N]: writes the large benchmark model.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/gen-e2k/generate.h"

int main(int argc, char** argv) {
    halvora::gen_e2k::Options options;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        int* target = a == "--storeys" ? &options.storeys : a == "--grid" ? &options.grid : nullptr;
        if (target) {
            std::string_view v = i + 1 < argc ? argv[++i] : "";
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), *target);
            if (ec != std::errc() || p != v.data() + v.size() || *target < 1) {
                std::cerr << "gen-e2k: " << a << " needs a positive whole number\n";
                return 1;
            }
        } else if (path.empty()) {
            path = a;
        } else {
            std::cerr << "usage: gen-e2k OUT [--storeys N] [--grid N]\n";
            return 1;
        }
    }
    if (path.empty()) {
        std::cerr << "usage: gen-e2k OUT [--storeys N] [--grid N]\n";
        return 1;
    }
    try {
        auto bytes = halvora::gen_e2k::write_model(path, options);
        std::cerr << "wrote " << bytes << " bytes to " << path << "\n";
    } catch (const std::exception& e) {
        std::cerr << "gen-e2k: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
