#pragma once

#include "core/TraceLog.h"
#include "serial/SerialComponent.h"

#include <QObject>

namespace rfid::windows {

// Hands every chunk the port writes, reads or discards to recorder (a
// core::TraceLog or a core::TraceFile) until either goes. The recorder only
// queues it: the exchange goes on at once, its bytes and waits unchanged.
template<typename Recorder> void tracePort(serial::SerialComponent &port, Recorder *recorder)
{
    using core::Chunk;
    recorder->setClock([&port] { return port.msSinceOpen(); });
    QObject::connect(&port, &serial::SerialComponent::wrote, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Chunk::Written, bytes);
                     });
    QObject::connect(&port, &serial::SerialComponent::read, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Chunk::Read, bytes);
                     });
    QObject::connect(&port, &serial::SerialComponent::discarded, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Chunk::Discarded, bytes);
                     });
}

} // namespace rfid::windows
