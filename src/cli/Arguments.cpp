/*
 * Turns the text of command line arguments into bytes, numbers, keys and file contents, or throws
 * a UsageError whose message starts with the argument's name. option pairs a name with its text,
 * and the other public functions take such a pair. key builds on hexBytes, and the number readers
 * that accept 0x share numberText. Errors from the card and core code that are caught here are
 * thrown again as UsageError.
 */
#include "Arguments.h"

#include "Failure.h"
#include "card/CardError.h"
#include "card/KeyList.h"
#include "core/FieldRules.h"
#include "core/FileAccess.h"
#include "core/FileError.h"
#include "core/HexText.h"

namespace rfid::cli::arguments {
namespace {

// Being noreturn lets block and key end in a catch without a return value.
[[noreturn]] void refuse(const QString &name, const QString &why)
{
    throw UsageError(QStringLiteral("%1: %2").arg(name, why));
}

// The digits of a number with an optional 0x, and the base they are in.
std::pair<QString, int> numberText(const QString &text, int base)
{
    const QString t = text.trimmed();
    // The prefix wins over the caller's base: count takes "10" as ten and "0x10" as sixteen.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return {t.sliced(2), 16};
    return {t, base};
}

} // namespace

Argument option(const Invocation &inv, const QString &name)
{
    return {.name = name, .text = inv.value(name)};
}

QByteArray hexBytes(const Argument &argument)
{
    const QString &name = argument.name;
    const QString &text = argument.text;
    QString digits;
    for (const QChar c : text) {
        // Separators are dropped wherever they stand, even inside a byte: "1 2:34" gives the bytes
        // 12 and 34.
        if (c == u' ' || c == u':' || c == u'\t')
            continue;
        if (core::hexDigitValue(c) < 0)
            refuse(
                name,
                QStringLiteral("\"%1\" is not hex: %2 is not a hex digit").arg(text, QString(c)));
        digits += c;
    }
    if (digits.isEmpty())
        refuse(name, QStringLiteral("no bytes given"));
    // fromHex would accept an odd number of digits without complaint, so they are counted first.
    if (digits.size() % 2)
        refuse(name, QStringLiteral("\"%1\" has an odd number of hex digits (%2); each byte "
                                    "takes two")
                         .arg(text)
                         .arg(digits.size()));
    return QByteArray::fromHex(digits.toLatin1());
}

quint8 block(const Argument &argument)
{
    try {
        return core::blockNumber(argument.text);
    } catch (const core::TextError &e) {
        refuse(argument.name, e.message());
    }
}

QByteArray key(const Argument &argument)
{
    // The card block window's rule: six byte values. A key given as twelve
    // digits in a row is the same six bytes.
    const QByteArray bytes = hexBytes(argument);
    // hexBytes stays outside the try because its UsageError names the argument already.
    try {
        return core::keyBytes(core::formatBytes(bytes, true).trimmed());
    } catch (const core::TextError &e) {
        refuse(argument.name, e.message());
    }
}

QList<QByteArray> keyFile(const Argument &file)
{
    try {
        return card::readKeyFile(file.text);
    } catch (const card::CardError &e) {
        throw UsageError(QStringLiteral("%1 %2").arg(file.name, e.message()));
    }
}

int eepromAddress(const Argument &argument)
{
    const QString &name = argument.name;
    const QString &text = argument.text;
    // Spaces may separate the bytes: "01 F0" becomes 01F0, which is 496.
    const auto [digits, base] = numberText(QString(text).remove(u' '), 16);
    bool ok = false;
    const int value = digits.toInt(&ok, base);
    // The length is that of the digits after any 0x, so "00010" is refused although its value
    // would fit. Four hex digits cannot exceed FFFF, which is why no upper limit is tested.
    if (!ok || digits.size() > 4 || value < 0)
        refuse(name,
               QStringLiteral("\"%1\" is not an EEPROM address: 0000 to FFFF in hex").arg(text));
    return value;
}

int count(const Argument &argument, Range range)
{
    const QString &name = argument.name;
    const QString &text = argument.text;
    const int min = range.min;
    const int max = range.max;
    const auto [digits, base] = numberText(text, 10);
    bool ok = false;
    // Parsed in 64 bits so that a number too big for int, such as 3000000000, is reported as out
    // of range and not as no number.
    const qlonglong value = digits.toLongLong(&ok, base);
    if (!ok)
        refuse(name, QStringLiteral("\"%1\" is not a number").arg(text));
    if (value < min || value > max)
        refuse(name, QStringLiteral("%1 is outside %2 to %3").arg(text).arg(min).arg(max));
    // Cannot lose anything, as value lies between two ints here.
    return int(value);
}

int eepromCount(const Argument &argument, Range range)
{
    const QString &name = argument.name;
    const QString &text = argument.text;
    const int min = range.min;
    const int max = range.max;
    // Hex like the EEPROM window's Length (HEX) and the simulator's
    // `eeprom ADDR LEN`, so "10" is sixteen bytes.
    const auto [digits, base] = numberText(text, 16);
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok, base);
    // toLongLong accepts a sign, so "-10" and "+10" have to be turned down by hand.
    if (!ok || digits.startsWith(u'-') || digits.startsWith(u'+'))
        refuse(name, QStringLiteral("\"%1\" is not a hex number of bytes").arg(text));
    // The limits are shown in hex like the input: a maximum of 256 reads as 100.
    if (value < min || value > max)
        refuse(name, QStringLiteral("%1 (hex) is outside %2 to %3, counted in hex")
                         .arg(text, QString::number(min, 16).toUpper(),
                              QString::number(max, 16).toUpper()));
    return int(value);
}

int milliseconds(const Argument &argument, Range range)
{
    const QString &name = argument.name;
    const QString &text = argument.text;
    const int min = range.min;
    const int max = range.max;
    bool ok = false;
    // Decimal only: numberText is not used, so "0x10" is refused here although count takes it.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        refuse(name, QStringLiteral("\"%1\" is not a number of milliseconds").arg(text));
    if (value < min || value > max)
        refuse(name, QStringLiteral("%1 ms is outside %2 to %3 ms").arg(text).arg(min).arg(max));
    return int(value);
}

QByteArray fileContent(const Argument &file, qint64 maxBytes)
{
    const QString &name = file.name;
    const QString &path = file.text;
    // One byte more than may be given tells a file that is too big, whatever
    // it is (/dev/zero, a pipe that never ends) without reading it whole.
    QByteArray content;
    try {
        // maxBytes must be below the largest qint64 for the + 1. With a limit of 1000, up to 1001
        // bytes are read, and a size of 1001 means too big; an empty file passes.
        content = core::readAtMost(path, maxBytes + 1);
    } catch (const core::FileError &e) {
        refuse(QStringLiteral("%1 %2").arg(name, path), e.message());
    }
    if (content.size() > maxBytes)
        refuse(QStringLiteral("%1 %2").arg(name, path),
               QStringLiteral("larger than %1 bytes, the most it may hold").arg(maxBytes));
    return content;
}

} // namespace rfid::cli::arguments
