/*
 * Keeps finished date texts by key, in memory and in a cache file, so that a date written before
 * can be looked up instead of formatted again. find() and insert() stamp an entry with the next
 * value of m_uses, and trim() and save() rank the entries by that stamp. An insertion also starts
 * a one-second timer that ends in save(). The public methods take m_lock before they call load(),
 * which reads the file once.
 */
#include "zel_date_texts.h"

#include "utils/logger.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <unicode/uversion.h>

#include <algorithm>
#include <functional>

namespace zel {

namespace {
constexpr quint32 kMagic = 0x5a445431; // "ZDT1"
// A text of the formatter is a few words; anything longer is not ours.
constexpr int kMaxChars = 256;
} // namespace

// Asks the ICU library loaded at run time, so load() refuses texts written under another version.
QString ZelDateTexts::libraryVersion()
{
    UVersionInfo version;
    u_getVersion(version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return QString::fromLatin1(text);
}

ZelDateTexts::ZelDateTexts(QString path)
    : m_path(std::move(path))
{
    m_save.setSingleShot(true);
    m_save.setInterval(1000);
    QObject::connect(&m_save, &QTimer::timeout, [this] { save(); });
}

ZelDateTexts &ZelDateTexts::instance()
{
    static auto *texts =
        new ZelDateTexts(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                             .filePath(QStringLiteral("date-texts")));
    return *texts;
}

QString ZelDateTexts::key(const QString &localeName, const QString &skeleton, qint64 wallMsecs)
{
    // The separator keeps the parts apart, so that "ab" with "c" and "a" with "bc" give different
    // keys.
    return localeName + QChar(u'\x1f') + skeleton + QChar(u'\x1f') + QString::number(wallMsecs);
}

std::optional<QString> ZelDateTexts::find(const QString &key)
{
    QMutexLocker lock(&m_lock);
    load();
    const auto it = m_texts.find(key);
    if (it == m_texts.end())
        return std::nullopt;
    // A hit counts as a use, which keeps the text from being trimmed early.
    it->used = ++m_uses;
    return it->text;
}

int ZelDateTexts::count()
{
    QMutexLocker lock(&m_lock);
    load();
    return int(m_texts.size());
}

void ZelDateTexts::insert(const QString &key, const QString &text)
{
    QMutexLocker lock(&m_lock);
    load();
    m_texts.insert(key, Entry{text, ++m_uses});
    // Trimming waits for twice the limit, so its pass over the texts is not repeated for each
    // insertion.
    if (m_texts.size() > 2 * kMaxTexts)
        trim();
    if (QCoreApplication::instance() && QThread::currentThread() == m_save.thread() &&
        !m_save.isActive())
        m_save.start();
}

void ZelDateTexts::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    QString version;
    qint32 count = 0;
    in >> magic;
    if (magic != kMagic)
        return;
    in >> version >> count;
    if (in.status() != QDataStream::Ok || version != libraryVersion() || count < 0 ||
        count > kMaxTexts)
        return;
    QHash<QString, Entry> texts;
    // The first text read gets stamp 0, the next -1, then -2, which keeps the order of the file.
    for (qint32 i = 0; i < count; ++i) {
        QString key, text;
        in >> key >> text;
        if (in.status() != QDataStream::Ok || key.size() > kMaxChars || text.size() > kMaxChars) {
            slog().warning(QLatin1String("[dates] The kept date texts are damaged; they are "
                                         "written anew: ") +
                           m_path);
            return;
        }
        // The file holds the most recently used first.
        texts.insert(key, Entry{text, -qint64(i)});
    }
    m_texts = std::move(texts);
}

// Keeps the most recently used texts, as many as a file holds.
void ZelDateTexts::trim()
{
    if (m_texts.size() <= kMaxTexts)
        return;
    QList<qint64> uses;
    uses.reserve(m_texts.size());
    for (const Entry &entry : std::as_const(m_texts))
        uses.append(entry.used);
    // With a limit of 3 and stamps 5, 9, 2 and 7, the third largest is 5, so only the text stamped
    // 2 is dropped. The early return above keeps the index in range.
    std::nth_element(uses.begin(), uses.begin() + (kMaxTexts - 1), uses.end(), std::greater<>());
    const qint64 oldestKept = uses.at(kMaxTexts - 1);
    m_texts.removeIf([oldestKept](const auto &it) { return it.value().used < oldestKept; });
}

bool ZelDateTexts::save()
{
    QMutexLocker lock(&m_lock);
    load();
    // load() refuses a file with more than kMaxTexts entries, so the surplus goes before writing.
    trim();
    QList<QPair<QString, Entry>> entries;
    entries.reserve(m_texts.size());
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        entries.append({it.key(), it.value()});
    // Stamps are not written; the order alone carries them to the next run.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second.used > b.second.used; });
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << libraryVersion() << qint32(entries.size());
    for (const auto &[key, entry] : entries)
        out << key << entry.text;
    return out.status() == QDataStream::Ok && file.commit();
}

} // namespace zel
