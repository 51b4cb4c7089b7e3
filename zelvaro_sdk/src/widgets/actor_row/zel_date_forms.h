#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>

class QDataStream;

namespace zel {

// What a locale writes dates with: the locale's pattern for each skeleton
// asked for so far, its month and weekday names, its AM and PM markers and
// its digits. Read from ICU the first time and kept for the next runs, so a
// start writes its rows' times without building ICU's date formatter, which
// maps megabytes of code and data.
struct ZelLocaleDateForms
{
    // False where the locale's dates are not Gregorian with ten plain digits:
    // those are always written by ICU.
    bool plain = false;
    QStringList digits; // '0' to '9'
    // Abbreviated and wide, as part of a date and standing alone.
    enum Names { Abbreviated, Wide, AbbreviatedAlone, WideAlone };
    std::array<QStringList, 4> months;   // January first
    std::array<QStringList, 4> weekdays; // Sunday first
    QStringList amPm;
    QHash<QString, QString> patterns; // by skeleton

    bool operator==(const ZelLocaleDateForms &) const = default;
    // Whether the lists hold what a locale has (12 months, 7 days, ...).
    bool wellFormed() const;
};

// The forms as the kept file holds them.
QDataStream &operator<<(QDataStream &out, const ZelLocaleDateForms &forms);
QDataStream &operator>>(QDataStream &in, ZelLocaleDateForms &forms);

// The forms of every locale used, in a file read on first use and written a
// moment after something new was learnt. The file is dropped whole when ICU's
// version changes.
class ZelDateForms
{
public:
    explicit ZelDateForms(QString path);
    ZelDateForms(const ZelDateForms &) = delete;
    ZelDateForms &operator=(const ZelDateForms &) = delete;

    // The process's forms, in the user's cache folder.
    static ZelDateForms &instance();
    // The ICU version the forms were read with.
    static QString libraryVersion();

    // The locale's forms with the skeleton's pattern, if both are known.
    bool find(const QString &localeName, const QString &skeleton, ZelLocaleDateForms *forms);
    bool knows(const QString &localeName);
    // Keeps a locale's forms (replacing what was kept) or one more pattern of
    // a known locale; written to the file a moment later.
    void keep(const QString &localeName, const ZelLocaleDateForms &forms);
    void keepPattern(const QString &localeName, const QString &skeleton, const QString &pattern);
    // Writes the file now; false when it could not be written.
    bool save();

private:
    void load();
    void changed();

    QMutex m_lock;
    QString m_path;
    bool m_loaded = false;
    QTimer m_save;
    QHash<QString, ZelLocaleDateForms> m_locales;
};

} // namespace zel
