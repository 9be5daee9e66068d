// The simulated module's frame engine driven by a random script of line
// input, clock steps, card moves and fault settings, as the pty front end
// drives it. Besides running clean under the sanitizers it must keep its
// timing promise (poll() before nextDeadline() has nothing to give, and after
// poll(now) the next deadline lies after now) and, with no noise or split
// replies asked for, write only whole frames, list reports and serial numbers.
//
// Input: a script of operations, one byte each followed by its operands (see
// step()).
#include "FuzzInput.h"
#include "sim/Engine.h"

#include <algorithm>
#include <set>

using namespace rfid;
using namespace rfid::sim;
using rfid::fuzz::check;

namespace {

class Driver
{
public:
    explicit Driver(fuzz::FuzzInput &in) : m_in(in) {}

    void step()
    {
        switch (m_in.byte() % 12) {
        case 0:
        case 1:
            feedBytes();
            break;
        case 2:
            feedFrame();
            break;
        case 3:
        case 4:
            advance(timeStep());
            break;
        case 5:
            advanceToDeadline();
            break;
        case 6:
            placeCard();
            break;
        case 7:
            if (m_in.byte() & 1)
                m_engine.removeCard();
            else
                m_engine.tap(m_now);
            break;
        case 8:
            setFaults();
            break;
        case 9:
            m_engine.setAutoTapInterval(Millis(m_in.byte()) * 10 - 50, m_now);
            break;
        case 10:
            m_engine.reset(m_now);
            break;
        default:
            // A clock that went back: the engine takes it as the latest time seen.
            m_engine.feed(nullptr, 0, m_now - m_in.byte());
            pollAt(m_now - m_in.byte());
            break;
        }
    }

private:
    Millis timeStep()
    {
        static constexpr Millis steps[] = {0, 1, 2, 29, 30, 31, 49, 50, 51, 99, 100, 1000, 60000};
        const std::uint8_t b = m_in.byte();
        return b < std::size(steps) ? steps[b] : Millis(b);
    }

    void feedBytes()
    {
        const QByteArrayView bytes = m_in.bytes(1 + m_in.byte() % 32);
        m_engine.feed(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size(), m_now);
    }

    // A frame with a length byte that matches, so that commands reach the
    // card and the EEPROM; then the gap that completes it.
    void feedFrame()
    {
        const std::uint8_t code = m_in.byte();
        const QByteArrayView params = m_in.bytes(m_in.byte() % 28);
        Bytes frame{0xAB, std::uint8_t(params.size() + 2), code};
        frame.insert(frame.end(), params.begin(), params.end());
        m_engine.feed(frame.data(), frame.size(), m_now);
        advance(FrameReceiver::kInterByteGap);
    }

    void placeCard()
    {
        const std::uint8_t type = m_in.byte();
        Uid uid;
        for (auto &b : uid)
            b = m_in.byte();
        m_uids.insert(uid);
        m_engine.placeCard(Card(type & 1 ? CardType::S70 : CardType::S50, uid), m_now);
    }

    void setFaults()
    {
        static constexpr Millis noise[] = {0, 0, 0, 0, 1, 7, 50, 333};
        FaultOptions faults;
        faults.replyDelay = Millis(m_in.byte()) * 4;
        const std::uint8_t flags = m_in.byte();
        faults.splitReplies = flags & 1;
        faults.noiseInterval = noise[(flags >> 1) % std::size(noise)];
        faults.ignoreEvery = (flags >> 4) % 4;
        faults.noiseSeed = m_in.word();
        m_clean = m_clean && !faults.splitReplies && faults.noiseInterval == 0;
        m_engine.setFaults(faults, m_now);
    }

    void advance(Millis step)
    {
        m_now += step;
        pollAt(m_now);
    }

    void advanceToDeadline()
    {
        if (const auto deadline = m_engine.nextDeadline())
            m_now = std::max(m_now, *deadline);
        pollAt(m_now);
    }

    void pollAt(Millis at)
    {
        const auto deadline = m_engine.nextDeadline();
        const Millis now = std::max(at, m_now);
        const std::vector<Bytes> writes = m_engine.poll(at);
        if (!deadline || now < *deadline)
            check(writes.empty(), "poll wrote before nextDeadline");
        const auto next = m_engine.nextDeadline();
        check(!next || *next > now, "nextDeadline not after the poll");
        for (const Bytes &write : writes)
            checkWrite(write);
    }

    void checkWrite(const Bytes &write)
    {
        check(!write.empty(), "empty write");
        if (!m_clean || isPlacedUid(write))
            return;
        static const std::set<std::uint8_t> codes = {0x01, 0x03, 0x04, 0x09, 0x0A, 0x10,
                                                     0xFE, 0xFC, 0xFB, 0xF6, 0xF5};
        static const std::set<std::uint8_t> reports = {0x03, 0xFC, 0x05, 0xFA, 0x04, 0xFB};
        if (write.size() == 1) {
            check(reports.count(write[0]) == 1, "unknown one-byte report");
            return;
        }
        check(write.size() >= 3 && write[0] == 0xAB && std::size_t(write[1]) == write.size() - 1,
              "write neither a whole frame, a report nor a serial number");
        check(codes.count(write[2]) == 1, "reply frame with an unknown code");
    }

    bool isPlacedUid(const Bytes &write) const
    {
        Uid uid;
        if (write.size() != uid.size())
            return false;
        std::copy(write.begin(), write.end(), uid.begin());
        return m_uids.count(uid) == 1;
    }

    fuzz::FuzzInput &m_in;
    Engine m_engine;
    Millis m_now = 0;
    bool m_clean = true; // no noise or split replies asked for yet
    std::set<Uid> m_uids;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    Driver driver(in);
    while (!in.atEnd())
        driver.step();
    return 0;
}
