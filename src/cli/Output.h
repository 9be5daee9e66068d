#pragma once

#include "core/HexText.h"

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

// Compact hex is the form of JSON values, spaced hex that of text output.
using core::cappedHex;
using core::compactHex;
using core::spacedHex;
// Card data as text for a terminal: control characters (C0, DEL, C1) as
// \xNN or \uNNNN escapes and the backslash as \\, so that bytes on a card
// cannot move the cursor or retitle the terminal, and every escape reads
// back unambiguously.
QString escapedText(const QString &text);

} // namespace rfid::cli
