#include "zel_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

static void initFontResource()
{
    Q_INIT_RESOURCE(zel_fonts);
}

namespace zel {

QStringList ZelFonts::ensureLoaded()
{
    static QStringList families;
    static bool loaded = false;
    if (loaded || !QGuiApplication::instance())
        return families;
    loaded = true;
    initFontResource();
    const QDir dir(QStringLiteral(":/zelvaro_sdk/fonts"));
    for (const QString &name : dir.entryList({QStringLiteral("*.otf")}, QDir::Files, QDir::Name)) {
        const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
        if (id < 0)
            continue;
        for (const QString &family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family))
                families << family;
    }
    return families;
}

QStringList ZelFonts::families()
{
    return {QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")};
}

} // namespace zel
