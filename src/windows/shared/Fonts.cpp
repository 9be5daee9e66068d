#include "windows/shared/Fonts.h"

#include <QFont>
#include <QStringList>

namespace rfid::windows {

void installFontSubstitutions()
{
    QFont::insertSubstitutions(QStringLiteral("SimSun"),
                               {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                                QStringLiteral("WenQuanYi Zen Hei")});
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"),
                              QStringLiteral("Liberation Sans Narrow"));
}

} // namespace rfid::windows
