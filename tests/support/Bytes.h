#pragma once

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

// Wire bytes written out in the tests ("AB 02 01", or {0xAB, 0x02, 0x01}),
// kept apart from the code under test.

// The bytes of a hex text; spaces between the pairs are allowed.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

inline std::vector<std::uint8_t> hexBytes(std::string_view text)
{
    const QByteArray parsed = QByteArray::fromHex(QByteArray(text.data(), qsizetype(text.size())));
    return std::vector<std::uint8_t>(parsed.begin(), parsed.end());
}

inline QByteArray toByteArray(const std::vector<std::uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

template<std::size_t N> std::array<std::uint8_t, N> hexArray(std::string_view text)
{
    const auto bytes = hexBytes(text);
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// A card block: the first 16 bytes, padded with 00.
inline std::array<std::uint8_t, 16> blockOf(const QByteArray &bytes)
{
    std::array<std::uint8_t, 16> block{};
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), 16), block.begin());
    return block;
}

// Every byte a peer on the line has received: the scripted peer keeps them as
// a QByteArray, the simulated module as a vector.
template<typename Peer> QByteArray received(const Peer &peer)
{
    if constexpr (std::is_same_v<decltype(peer.received()), QByteArray>)
        return peer.received();
    else
        return toByteArray(peer.received());
}
