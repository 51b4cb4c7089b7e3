/*
 * Escapes in a single pass over the input, so the ampersand of an entity already written to the
 * output is never escaped a second time.
 */
#include "core/push/notification_markup.h"

namespace zel {

QString escapeNotificationBodyMarkup(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace zel
