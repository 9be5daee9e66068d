#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

class QWidget;

namespace rfid::widgets {

class ReceiveText;

// Save As of the Receive Area: what is asked, how the file is written, what
// is said when it fails.
class ReceiveSave
{
    Q_DECLARE_TR_FUNCTIONS(ReceiveSave)

public:
    // The text as shown (one byte a character, Windows-1252: hex text stays
    // hex text, plain text gives back the bytes received less the 00 bytes),
    // or every byte as it was received.
    enum class Format { Text, Bytes };
    struct Target
    {
        QString path;
        Format format = Format::Text;
    };

    // The file dialog: a path and the format its filter chose; nothing if
    // cancelled.
    static std::optional<Target> ask(QWidget *parent);

    // Streams everything the text holds now to target through a QSaveFile,
    // so the file is replaced only once all of it is written; a progress
    // dialog that can cancel shows when it takes more than a moment. False,
    // with the system's reason (empty if cancelled), if nothing was written.
    static bool write(QWidget *parent, const ReceiveText &text, const Target &target,
                      QString *reason);

    // The "Error" box naming the file and the reason.
    static void reportFailure(QWidget *parent, const QString &path, const QString &reason);
};

} // namespace rfid::widgets
