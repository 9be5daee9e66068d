#pragma once

#include <QString>
#include <exception>

namespace rfid::card {

// A card file, a key list or a block that the card model cannot use. The
// message is a sentence for the user that names the file, the line or block
// and what is wrong there ("keys.txt, line 4: \"FFFF\" is not a key of 12 hex
// digits"), ready to be shown as it is.
class CardError : public std::exception
{
public:
    explicit CardError(QString message) : m_message(std::move(message)) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return "rfid::card::CardError"; }

private:
    QString m_message;
};

} // namespace rfid::card
