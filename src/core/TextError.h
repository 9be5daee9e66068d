#pragma once

#include <QString>
#include <exception>

namespace rfid::core {

// Text a user gave that the product cannot use: a failure of the hex text
// tools, or a field the windows' rules refuse. The message names the
// offending token, character or block and the limit it broke, ready to be
// shown to the user as it is.
class TextError : public std::exception
{
public:
    enum class Kind {
        OutOfRange, // nothing to work on: no token, or a count outside its range
        Overflow,   // a value, a character or a length that does not fit
        Refused,    // a field's text that the card block or EEPROM rules refuse
    };

    TextError(Kind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    // A field's text that the windows' rules refuse, for the reason given.
    static TextError refused(QString why) { return TextError(Kind::Refused, std::move(why)); }

    Kind kind() const noexcept { return m_kind; }
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "rfid::core::TextError"; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace rfid::core
