#pragma once

#include "CardImage.h"

// The formats of cardFormats(), one reader and writer each. Readers
// throw CardError naming source and the line or field.
namespace rfid::card::formats {

// The blocks' bytes in order; the image must be complete (asserted). The
// reader names a file of a partial image's size as the partial image it is.
QByteArray writeRaw(const CardImage &image);
CardImage readRaw(const QByteArray &content, const QString &source);

QByteArray writeEml(const CardImage &image);
CardImage readEml(const QByteArray &content, const QString &source);

QByteArray writeMct(const CardImage &image);
CardImage readMct(const QByteArray &content, const QString &source);

QByteArray writeJson(const CardImage &image);
CardImage readJson(const QByteArray &content, const QString &source);

// Each read trailer's key A and key B as the sector's keys: in a file that
// keeps whole trailers, they are what the file says the keys are.
void takeKeysFromTrailers(CardImage &image);

// The 16 bytes of 32 hex digits, or none.
std::optional<QByteArray> blockFromHex(QByteArrayView digits);

} // namespace rfid::card::formats
