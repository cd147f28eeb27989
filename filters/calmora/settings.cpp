#include "filters/calmora/settings.h"

namespace calmora {
namespace {

struct LevelRow {
    uint16_t threshold;
    uint8_t weightShift;
    const char* word;
};
// t is 2^s1 in every row, so a full weight followed by the shift leaves a difference as it was.
constexpr LevelRow kLevels[] = {
    {8, 3, "minimum"}, {16, 4, "weakly"}, {32, 5, "normal"}, {64, 6, "powerfully"}, {128, 7, "maximum"},
};

struct DiameterRow {
    int32_t radius;
    uint16_t normMultiplier;
    uint8_t normShift;
    const char* word;
};
// m / 2^s2 is about one over the window's pixel count: 7/64, 5/128, 21/1024.
constexpr DiameterRow kDiameters[] = {
    {1, 7, 6, "3\xF5" "3"},
    {2, 5, 7, "5\xF5" "5"},
    {3, 21, 10, "7\xF5" "7"},
};

constexpr int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);
constexpr int kDiameterCount = sizeof(kDiameters) / sizeof(kDiameters[0]);

}  // namespace

void DeriveParameters(CalmoraSettings& s) noexcept {
    if (s.level >= 0 && s.level < kLevelCount) {
        const LevelRow& row = kLevels[s.level];
        s.threshold = Lanes16{{row.threshold, 0, 0, 0}};
        s.weightShift = row.weightShift;
    }
    if (s.diameter >= 0 && s.diameter < kDiameterCount) {
        const DiameterRow& row = kDiameters[s.diameter];
        s.radius = row.radius;
        s.normMultiplier = Lanes16{{row.normMultiplier, row.normMultiplier, row.normMultiplier, 0}};
        s.normShift = row.normShift;
    }
}

SmoothingParameters WorkingParameters(const CalmoraSettings& s) noexcept {
    SmoothingParameters p;
    p.threshold = s.threshold.lane[0];
    // Shift counts beyond the lane width act like the widest shift.
    p.weightShift = s.weightShift > 63 ? 63 : static_cast<int>(s.weightShift);
    p.normMultiplier = s.normMultiplier.lane[0];
    p.normShift = s.normShift > 63 ? 63 : static_cast<int>(s.normShift);
    p.radius = s.radius;
    p.perChannel = s.turbo != 0;
    p.showNoise = s.showNoise != 0;
    return p;
}

const char* LevelWord(int level) noexcept {
    return level >= 0 && level < kLevelCount ? kLevels[level].word : nullptr;
}

const char* SizeWord(int diameter) noexcept {
    return diameter >= 0 && diameter < kDiameterCount ? kDiameters[diameter].word : nullptr;
}

}  // namespace calmora
