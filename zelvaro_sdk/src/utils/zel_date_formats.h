#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zel {

// A date pattern bound to a locale.
class ZelDateFormat
{
public:
    ZelDateFormat(QString pattern, QLocale locale)
        : m_pattern(std::move(pattern))
        , m_locale(std::move(locale))
    {}
    QString format(const QDateTime &time) const { return m_locale.toString(time, m_pattern); }
    const QString &pattern() const { return m_pattern; }
    const QLocale &locale() const { return m_locale; }

private:
    QString m_pattern;
    QLocale m_locale;
};

// Date formats are costly to build and are built in list rows: one per
// (pattern, locale) for the life of the process.
class ZelDateFormats
{
public:
    static const ZelDateFormat &of(const QString &pattern);
    static int cachedCount();
};

} // namespace zel
