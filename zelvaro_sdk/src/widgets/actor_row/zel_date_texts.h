#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <QTimer>

#include <optional>

namespace zel {

// Dates already written out, kept from one run of the client to the next: a
// list's rows show the times of the same messages start after start, and
// writing them with the locale's formatter loads megabytes of that
// formatter's code and data. A text depends only on the locale, the skeleton,
// the wall-clock fields and the formatting library's version; the file is
// dropped whole when that version changes.
class ZelDateTexts
{
public:
    // The texts kept in the file at path (read on first use).
    explicit ZelDateTexts(QString path);
    ZelDateTexts(const ZelDateTexts &) = delete;
    ZelDateTexts &operator=(const ZelDateTexts &) = delete;

    // The process's texts, in the user's cache folder.
    static ZelDateTexts &instance();

    // What a run keeps at most: the most recently used first.
    static constexpr int kMaxTexts = 1024;

    // The formatting library's version the texts were written with.
    static QString libraryVersion();
    static QString key(const QString &localeName, const QString &skeleton, qint64 wallMsecs);
    std::optional<QString> find(const QString &key);
    // Kept, and written to the file a moment later (once per burst of new texts).
    void insert(const QString &key, const QString &text);
    // Writes the file now; false when it could not be written.
    bool save();
    int count();

private:
    struct Entry
    {
        QString text;
        qint64 used = 0;
    };
    void load();
    void trim();

    QMutex m_lock;
    QString m_path;
    bool m_loaded = false;
    QTimer m_save;
    qint64 m_uses = 0;
    QHash<QString, Entry> m_texts;
};

} // namespace zel
