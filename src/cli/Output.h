#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdio>

namespace rfid::cli {

// Where results and problems go. Results go to standard output, as lines of
// text or, with --json, one JSON object per line; problems and the protocol
// trace go to standard error, so that a pipe gets only results.
class Output
{
public:
    explicit Output(bool json, std::FILE *out = stdout, std::FILE *err = stderr)
        : m_json(json), m_out(out), m_err(err)
    {
    }

    bool json() const { return m_json; }
    // One result: text in text mode, object in JSON mode. Throws
    // OutputFailed when standard output fails, OutputClosed when its reader
    // closed the pipe.
    void result(const QString &text, const QJsonObject &object) const;
    // A line of standard output in text mode only (listings). Throws as
    // result() does.
    void text(const QString &line) const;
    // "rfidtool-cli: " + message, on standard error.
    void problem(const QString &message) const;
    // A line on standard error as it is (the trace).
    void note(const QString &line) const;

private:
    bool m_json;
    std::FILE *m_out;
    std::FILE *m_err;
};

// Bytes as compact upper-case hex ("4A6B2C91"), the form of JSON values.
QString compactHex(QByteArrayView bytes);
// Bytes as spaced upper-case hex ("4A 6B 2C 91"), the form of text output.
QString spacedHex(QByteArrayView bytes);
// Spaced hex of at most maxBytes bytes, then " … N more bytes" for the rest:
// a device that never stops cannot make one line of any length.
QString cappedHex(QByteArrayView bytes, qsizetype maxBytes);
// Card data as text for a terminal: control characters (C0, DEL, C1) as
// \xNN or \uNNNN escapes and the backslash as \\, so that bytes on a card
// cannot move the cursor or retitle the terminal, and every escape reads
// back unambiguously.
QString escapedText(const QString &text);

} // namespace rfid::cli
