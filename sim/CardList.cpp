/*
 * Keeps the serial numbers free of duplicates and within the capacity by letting every insertion,
 * assign() included, go through add().
 */
#include "sim/CardList.h"

#include <algorithm>

namespace rfid::sim {

bool CardList::add(const Uid &uid)
{
    if (contains(uid) || static_cast<int>(m_uids.size()) >= kCapacity)
        return false;
    m_uids.push_back(uid);
    return true;
}

bool CardList::remove(const Uid &uid)
{
    const auto it = std::find(m_uids.begin(), m_uids.end(), uid);
    if (it == m_uids.end())
        return false;
    m_uids.erase(it);
    return true;
}

bool CardList::contains(const Uid &uid) const
{
    return std::find(m_uids.begin(), m_uids.end(), uid) != m_uids.end();
}

void CardList::assign(const std::vector<Uid> &uids)
{
    m_uids.clear();
    // The result is ignored on purpose: of a repeated UID the first stays, and once the list is
    // full the rest fall away.
    for (const Uid &uid : uids)
        add(uid);
}

} // namespace rfid::sim
