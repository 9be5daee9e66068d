#pragma once

#include "core/ProtocolDecoder.h"
#include "serial/SerialComponent.h"

#include <QObject>

namespace rfid::windows {

// Hands every chunk the port writes or reads to recorder (a core::TraceLog
// or a core::TraceFile) until either goes. The recorder only queues it: the
// exchange goes on at once, its bytes and waits unchanged.
template<typename Recorder> void tracePort(serial::SerialComponent &port, Recorder *recorder)
{
    using core::decoder::Direction;
    QObject::connect(&port, &serial::SerialComponent::wrote, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Direction::ToModule, bytes);
                     });
    QObject::connect(&port, &serial::SerialComponent::read, recorder,
                     [recorder](qint64 ms, const QByteArray &bytes) {
                         recorder->record(ms, Direction::FromModule, bytes);
                     });
}

} // namespace rfid::windows
