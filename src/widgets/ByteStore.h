#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace rfid::widgets {

// The bytes the Receive Area has received, in order. It only grows, or is
// emptied.
class ByteStore
{
public:
    virtual ~ByteStore() = default;

    virtual qint64 size() const = 0;
    virtual void append(QByteArrayView bytes) = 0;
    virtual void clear() = 0;
    // Stored bytes from offset on (0 <= offset < size()): at least one byte,
    // at most to the end of the page that holds offset. The view stays valid
    // until the next call on the store; copy what must outlive it.
    virtual QByteArrayView bytesAt(qint64 offset) const = 0;
};

} // namespace rfid::widgets
