#pragma once

#include "core/TraceLog.h"
#include "serial/Port.h"

#include <QObject>

namespace rfid::windows {

// Hands every chunk the port writes, reads or discards to recorder (a
// core::TraceLog or a core::TraceFile) until either goes. The recorder only
// queues it: the exchange goes on at once, its bytes and waits unchanged.
template<typename Recorder> void tracePort(serial::Port &port, Recorder *recorder)
{
    using core::Chunk;
    recorder->setClock([&port] { return port.msSinceOpen(); });
    QObject::connect(&port, &serial::Port::chunkWritten, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Chunk::Written, bytes);
                     });
    QObject::connect(&port, &serial::Port::chunkRead, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Chunk::Read, bytes);
                     });
    QObject::connect(&port, &serial::Port::chunkDiscarded, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Chunk::Discarded, bytes);
                     });
}

} // namespace rfid::windows
