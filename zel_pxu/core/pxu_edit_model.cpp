/*
 * Holds the rules of an edit field by kind: kindOf turns the type name into a kind, filter cuts
 * the text after an edit and valueOf makes the JSON value from it. valueOf reads the text anew and
 * doesn't count on filter having run. The date functions convert between text and QDate.
 */
#include "core/pxu_edit_model.h"

#include "core/pxu_input_props.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace pxu {

PxuEditModel::Kind PxuEditModel::kindOf(const QString &type)
{
    static const std::pair<const char *, Kind> kinds[] = {
        {"text", Kind::text},           {"int", Kind::intNumber},     {"float", Kind::floatNumber},
        {"email", Kind::email},         {"password", Kind::password}, {"phone", Kind::phone},
        {"multiline", Kind::multiline}, {"date", Kind::date}};
    for (const auto &[name, kind] : kinds)
        if (type == QLatin1String(name))
            return kind;
    return Kind::unsupported;
}

QString PxuEditModel::filter(Kind kind, const QString &text)
{
    switch (kind) {
    case Kind::intNumber: {
        QString out;
        for (QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                out += c;
        return out;
    }
    case Kind::floatNumber: {
        // The longest leading part of the shape \d*\.?\d*.
        int i = 0;
        // Remembers that the one allowed point is used up: "12.5.7" stops at the second point and
        // gives "12.5". All that follows the stop is cut, so "1x2" gives "1".
        bool point = false;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                continue;
            if (c == QLatin1Char('.') && !point) {
                point = true;
                continue;
            }
            break;
        }
        return text.left(i);
    }
    case Kind::phone: {
        QString out;
        for (QChar c : text)
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                c == QLatin1Char('-') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
                c.isSpace())
                out += c;
        return out;
    }
    default:
        return text;
    }
}

Json PxuEditModel::valueOf(Kind kind, const QString &text)
{
    if (kind == Kind::intNumber) {
        // Digits alone don't make the value fit: a number beyond 64 bits doesn't read and becomes
        // null, as an empty text does.
        const auto n = readWhole(text);
        return n ? Json(*n) : Json();
    }
    if (kind == Kind::floatNumber) {
        const auto d = readDecimal(text);
        // JSON carries no infinity or NaN: such a text writes null.
        return d && std::isfinite(*d) ? Json(*d) : Json();
    }
    return Json(text.toStdString());
}

int PxuEditModel::maxLinesOf(std::optional<int> maxLines)
{
    return std::clamp(maxLines.value_or(5), 3, 50);
}

QDate PxuEditModel::startDate(const QString &text, const QDate &today)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            d = dt.date();
    }
    // today comes from the caller, so the fallback doesn't depend on the clock here.
    return d.isValid() ? d : today;
}

// The zero padding keeps each part at its width: 7 March 2024 gives "2024-03-07", a form that
// startDate reads back.
QString PxuEditModel::dateText(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

} // namespace pxu
