#pragma once

// The identifier filter of a net: for every identifier, which keys (handles,
// or the net's receive objects) want frames of which kind. Three levels of
// page, block and identifier; a whole page or block can share one chain.

#include "phantbus/ntstatus.h"

#include <cstdint>

namespace phantbus {

// Flag bits of a filter slot.
constexpr uint8_t FILTER_CLASSIC = 0x01;
constexpr uint8_t FILTER_REMOTE = 0x02;
constexpr uint8_t FILTER_RX_OBJECT = 0x04;
constexpr uint8_t FILTER_TX_OBJECT = 0x08;
constexpr uint8_t FILTER_FD = 0x10;
constexpr uint8_t FILTER_ALL_FLAGS = 0x1F;
// In a range mode: remove the flags instead of adding them.
constexpr uint32_t FILTER_DISABLE = 0x80000000;

// Identifier whose filter changes switch the bus-load event on and off.
constexpr uint32_t ID_BUSLOAD_EVENT = 0x40000003;

// A handle's address, or the net's address with bit 0 set for its receive objects.
using FilterKey = uintptr_t;

struct FilterSlot {
    FilterKey key;
    uint8_t flags;
};

struct FILTER_OBJ {
    uint32_t used;
    FilterSlot slot[4];
    FILTER_OBJ* next;
};

// Filter objects of one net, added in blocks of 32 and kept until the net goes.
class FilterPool {
public:
    FilterPool() = default;
    FilterPool(const FilterPool&) = delete;
    FilterPool& operator=(const FilterPool&) = delete;
    ~FilterPool();

    // Makes sure that count objects can be taken; false when memory ran out.
    bool reserve(uint32_t count);
    FILTER_OBJ* take();  // nullptr when none is left and none can be added
    void give(FILTER_OBJ* object);

private:
    struct Block;
    bool grow();

    Block* blocks_ = nullptr;
    FILTER_OBJ* free_ = nullptr;
    uint32_t freeCount_ = 0;
};

class FilterTable {
public:
    static constexpr uint32_t kPages = 512;
    static constexpr uint32_t kArraySize = 2048;

    // Called when the union of all flags of the bus-load event becomes
    // empty or non-empty.
    using BusloadSwitch = void (*)(void* context, bool on);

    FilterTable(BusloadSwitch busloadSwitch, void* context);
    FilterTable(const FilterTable&) = delete;
    FilterTable& operator=(const FilterTable&) = delete;
    ~FilterTable();

    // Adds (or with FILTER_DISABLE in mode removes) the flag bits of mode
    // for key over count identifiers from first. count comes back as the
    // number of identifiers handled.
    NTSTATUS applyRange(FilterKey key, uint32_t mode, uint32_t first, uint32_t& count);

    // The chain of filter objects that delivery visits for id; nullptr when none.
    const FILTER_OBJ* chain(uint32_t id) const;

private:
    struct Array;
    enum class Level { Page, Block };

    NTSTATUS applyWhole(uintptr_t& entry, uint32_t& parentCount, Level level, FilterKey key, uint32_t mode,
                        uint32_t firstId);
    NTSTATUS applyPartialPage(uintptr_t& entry, uint32_t from, uint32_t to, FilterKey key, uint32_t mode,
                              uint32_t& handled);
    NTSTATUS applyPartialBlock(uintptr_t& entry, uint32_t& parentCount, uint32_t from, uint32_t to, FilterKey key,
                               uint32_t mode, uint32_t& handled);
    NTSTATUS expand(uintptr_t& entry, uint32_t& parentCount);
    void updateChain(uintptr_t& entry, uint32_t& parentCount, FilterKey key, uint32_t mode, uint32_t id);
    void releaseIfEmpty(uintptr_t& entry, uint32_t& parentCount);
    void freeEntry(uintptr_t entry, Level level);
    void freeChain(uintptr_t entry);

    uintptr_t top_[kPages] = {};
    uint32_t topCount_ = 0;
    FilterPool pool_;
    BusloadSwitch busloadSwitch_;
    void* busloadContext_;
};

// Whether first-last lies wholly in one identifier space (11-bit, 29-bit or events).
bool isValidIdRange(uint32_t first, uint32_t last);

}  // namespace phantbus
