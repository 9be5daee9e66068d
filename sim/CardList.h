#pragma once

#include "sim/Types.h"

#include <vector>

namespace rfid::sim {

// The module's list of card serial numbers, in the order they were added.
class CardList
{
public:
    static constexpr int kCapacity = 32;

    // False when the UID is already listed or the list is full.
    bool add(const Uid &uid);
    // False when the UID is not listed.
    bool remove(const Uid &uid);
    bool contains(const Uid &uid) const;

    const std::vector<Uid> &uids() const { return m_uids; }
    // Replaces the whole list (tests); duplicates and entries beyond the
    // capacity are dropped.
    void assign(const std::vector<Uid> &uids);

private:
    std::vector<Uid> m_uids;
};

} // namespace rfid::sim
