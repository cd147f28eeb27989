// Choosing a family of kernels by instruction set. A family lists what this build has,
// one entry per level (and extension) from plain up, each entry in the list only where
// its files are built (the FILTERS_HAVE_* definitions of filter_simd_sources):
//
//   constexpr platform::KernelEntry<const Kernels*> kEntries[] = {
//       {CpuLevel::kPlain, nullptr},
//   #if defined(FILTERS_HAVE_AVX2)
//       {CpuLevel::kAvx2, &kAvx2Kernels},
//   #endif
//   };
//   constexpr platform::KernelTable<const Kernels*> kKernels{kEntries};
//
// kKernels.For(level) is the best entry at or below `level` that this machine runs (tests
// and benchmarks force levels this way); kKernels.For(ActiveCpuLevel()) is the default, the
// only choice FILTERS_CPU caps: a walk of a few entries, made once per frame or instance or
// kept in a function-local static. Levels() lists the levels a test can force.
#pragma once

#include <cstddef>
#include <span>

#include "platform/cpu_features.h"

namespace platform {

/// What a family runs at `level` (when the machine also has `needs`).
template <class Kernels>
struct KernelEntry {
    CpuLevel level;
    Kernels kernels;
    CpuExtension needs = CpuExtension::kNone;
};

/// Levels, each once, from plain up.
class CpuLevelList {
public:
    constexpr void Add(CpuLevel level) noexcept {
        if (!Contains(level) && count_ < kMost) levels_[count_++] = level;
    }
    constexpr bool Contains(CpuLevel level) const noexcept {
        for (int i = 0; i < count_; ++i)
            if (levels_[i] == level) return true;
        return false;
    }
    /// The same without plain: the vector paths.
    constexpr CpuLevelList AbovePlain() const noexcept {
        CpuLevelList list;
        for (CpuLevel level : *this)
            if (level != CpuLevel::kPlain) list.Add(level);
        return list;
    }
    constexpr const CpuLevel* begin() const noexcept { return levels_; }
    constexpr const CpuLevel* end() const noexcept { return levels_ + count_; }
    constexpr int size() const noexcept { return count_; }
    constexpr bool empty() const noexcept { return count_ == 0; }

private:
    static constexpr int kMost = 4;
    CpuLevel levels_[kMost]{};
    int count_ = 0;
};

/// A family's entries, listed from plain up; the first is the plain one, which every
/// machine runs.
template <class Kernels>
class KernelTable {
public:
    using Entry = KernelEntry<Kernels>;

    template <std::size_t N>
    constexpr explicit KernelTable(const Entry (&entries)[N]) noexcept : entries_(entries) {
        static_assert(N > 0, "a kernel table has its plain entry");
    }

    /// Whether this machine runs the entry at `level` or above (FILTERS_CPU aside).
    static bool Runs(const Entry& entry, CpuLevel level) noexcept {
        return static_cast<int>(entry.level) <= static_cast<int>(LowerCpuLevel(level, MachineCpuLevel())) &&
               MachineHas(entry.needs);
    }

    /// The best entry at or below `level` that this machine runs and `accept(entry)` takes;
    /// the plain entry (never put to `accept`) when no other one qualifies.
    template <class Accept>
    const Entry& For(CpuLevel level, Accept accept) const noexcept {
        for (std::size_t i = entries_.size(); i-- > 1;)
            if (Runs(entries_[i], level) && accept(entries_[i])) return entries_[i];
        return entries_[0];
    }
    const Entry& For(CpuLevel level) const noexcept {
        return For(level, [](const Entry&) { return true; });
    }

    /// The levels of the entries this machine runs (plain first): those a test can force.
    CpuLevelList Levels() const noexcept {
        CpuLevelList levels;
        for (const Entry& entry : entries_)
            if (Runs(entry, CpuLevel::kAvx512)) levels.Add(entry.level);
        return levels;
    }

private:
    std::span<const Entry> entries_;
};

}  // namespace platform
