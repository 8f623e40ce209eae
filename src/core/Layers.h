#pragma once
// Engine layer numbers used by hit tests, collision filters and the outline of targetable parts.
namespace Tavrin {

class Layers {
public:
    static constexpr int Default = 0;
    // The garage's car pictures: drawn by their own cameras only, never by the game camera.
    static constexpr int Picture = 5;
    static constexpr int Impact = 8;
    static constexpr int BreakObject = 9;
    static constexpr int Ground = 10;
    static constexpr int HighLight = 11;
    static constexpr int Obstacle = 12;
    static constexpr int CarBox = 13;

    // The mask bit of one layer, for building masks from the names above.
    static constexpr int Bit(int layer) { return 1 << layer; }
};

}  // namespace Tavrin
