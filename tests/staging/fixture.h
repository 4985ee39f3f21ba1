// A soil model in the stand-in, as the soil stages leave it, for the staging tests.
#pragma once

#include <string>
#include <vector>

#include "../soil/fixture.h"
#include "soil/soil.h"

namespace staging_test {

using namespace soil_test;

// Footprint 0..16 by 0..16, raft at -14.7; three layers down to -50; two piles.
struct SoilModel {
    halvora::conversion::TervanoModel model = model_with_bounds(0, 16, 0, 16);
    halvora::conversion::LayerTable layers = layer_table(
        {layer("Made ground", "MC", 0, -3), layer("Marine clay", "HS", -3, -20), layer("Dense sand", "HS", -20, -50)});
    halvora::conversion::PileTable piles = pile_table({pile("P1", 4, 4, 0, 20), pile("P2", 12, 12, 0, 20)});
    halvora::soil::PilecapBoundary outline{};

    void build(RecordingWindow& window) {
        halvora::conversion::SoilData data{&layers, &piles};
        halvora::soil::initiate_tervano_model(model, data, window);
        outline = halvora::soil::create_raft_pile(model, data, -14.7, window);
    }
};

// Everything printed while f runs.
template <class F>
std::string printed_by(F&& f) {
    testing::internal::CaptureStdout();
    try {
        f();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

}  // namespace staging_test
