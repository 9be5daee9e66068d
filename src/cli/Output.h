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
    explicit Output(bool json, std::FILE *out = stdout, std::FILE *err = stderr);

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

    // A line of progress, only when standard error is a terminal: written in
    // place of the last one (a carriage return, no line feed), cut to the
    // terminal's width, and cleared before anything else is written, so that
    // results and problems never land in the middle of it. A pipe or a file
    // gets none of it.
    void progress(const QString &line) const;
    // Clears the line of progress, if one is shown.
    void clearProgress() const;
    bool showsProgress() const { return m_errIsTerminal; }

private:
    bool m_json;
    std::FILE *m_out;
    std::FILE *m_err;
    bool m_errIsTerminal = false;
    // The characters of the line of progress shown; 0 when none is.
    mutable qsizetype m_progressWidth = 0;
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
// A count with its noun: "1 block", "48 blocks", "0 keys".
QString counted(qint64 n, QStringView one, QStringView many);

} // namespace rfid::cli
