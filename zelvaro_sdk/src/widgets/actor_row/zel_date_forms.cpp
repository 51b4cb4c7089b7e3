/*
 * Keeps the date forms of each locale in memory and in a cache file that outlasts the process. The
 * first lookup or change reads the file through load(); keep() and keepPattern() then alter the
 * hash and let changed() start a one-second timer that ends in save(). These methods share m_lock,
 * which load() and changed() expect to be held already. A file with another marker, another
 * library version or a damaged entry counts as no file at all, and the forms are learnt again.
 */
#include "zel_date_forms.h"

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

namespace zel {

namespace {
constexpr quint32 kMagic = 0x5a444631; // "ZDF1"
// More than any locale has: what is longer is not ours.
constexpr int kMaxLocales = 64;
constexpr int kMaxPatterns = 64;
constexpr int kMaxChars = 64;

bool shortTexts(const QStringList &list, int count)
{
    return list.size() == count && std::all_of(list.begin(), list.end(), [](const QString &text) {
               return text.size() <= kMaxChars;
           });
}

} // namespace

// Writes the fields in the order operator>> reads them; a change to one needs the same change in
// the other.
QDataStream &operator<<(QDataStream &out, const ZelLocaleDateForms &forms)
{
    out << forms.plain << forms.digits;
    for (const QStringList &names : forms.months)
        out << names;
    for (const QStringList &names : forms.weekdays)
        out << names;
    return out << forms.amPm << forms.patterns;
}

namespace {
// A list as the stream writes it, refused when it says it holds more than
// any locale has: the stream's own reading reserves room for the count it
// reads, whatever the file holds.
void readNames(QDataStream &in, QStringList &names)
{
    names.clear();
    quint32 count = 0;
    in >> count;
    if (count > quint32(kMaxPatterns)) {
        // The stream keeps its first error, so load() still finds this one after the remaining
        // fields have been read.
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        in >> name;
        names << name;
    }
}
} // namespace

QDataStream &operator>>(QDataStream &in, ZelLocaleDateForms &forms)
{
    in >> forms.plain;
    readNames(in, forms.digits);
    for (QStringList &names : forms.months)
        readNames(in, names);
    for (QStringList &names : forms.weekdays)
        readNames(in, names);
    readNames(in, forms.amPm);
    // The stream reads a hash entry by entry, as far as the file goes.
    return in >> forms.patterns;
}
bool ZelLocaleDateForms::wellFormed() const
{
    // Forms that are not plain pass with empty lists, so such a locale can be kept as known.
    if (!plain)
        return true;
    for (const QStringList &names : months)
        if (!shortTexts(names, 12))
            return false;
    for (const QStringList &names : weekdays)
        if (!shortTexts(names, 7))
            return false;
    if (patterns.size() > kMaxPatterns)
        return false;
    for (auto it = patterns.cbegin(); it != patterns.cend(); ++it)
        if (it.key().size() > kMaxChars || it.value().size() > kMaxChars)
            return false;
    return shortTexts(digits, 10) && shortTexts(amPm, 2);
}

ZelDateForms::ZelDateForms(QString path)
    : m_path(std::move(path))
{
    m_save.setSingleShot(true);
    m_save.setInterval(1000);
    QObject::connect(&m_save, &QTimer::timeout, [this] { save(); });
}

// Never deleted, so no use during exit finds it gone. The thread of the first call owns the save
// timer.
ZelDateForms &ZelDateForms::instance()
{
    static auto *forms =
        new ZelDateForms(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                             .filePath(QStringLiteral("date-forms")));
    return *forms;
}

QString ZelDateForms::libraryVersion()
{
    // The version built against: the library is linked by its major version
    // and shipped with the client, and asking the loaded library would load
    // its code at every start.
    return QStringLiteral(U_ICU_VERSION);
}

bool ZelDateForms::find(const QString &localeName, const QString &skeleton,
                        ZelLocaleDateForms *forms)
{
    QMutexLocker lock(&m_lock);
    load();
    const auto it = m_locales.constFind(localeName);
    // A known locale without this skeleton's pattern counts as not found, and *forms stays as it
    // was.
    if (it == m_locales.cend() || !it->patterns.contains(skeleton))
        return false;
    *forms = *it;
    return true;
}

bool ZelDateForms::knows(const QString &localeName)
{
    QMutexLocker lock(&m_lock);
    load();
    return m_locales.contains(localeName);
}

void ZelDateForms::keep(const QString &localeName, const ZelLocaleDateForms &forms)
{
    QMutexLocker lock(&m_lock);
    load();
    // With 64 locales kept, a new one is dropped but a known one can still be replaced. Replacing
    // discards the old patterns too, so keepPattern() has to come after keep().
    if (!forms.wellFormed() || (!m_locales.contains(localeName) && m_locales.size() >= kMaxLocales))
        return;
    m_locales.insert(localeName, forms);
    changed();
}

void ZelDateForms::keepPattern(const QString &localeName, const QString &skeleton,
                               const QString &pattern)
{
    QMutexLocker lock(&m_lock);
    load();
    const auto it = m_locales.find(localeName);
    // An unchanged pattern returns here too, which spares a needless write of the file.
    if (it == m_locales.end() || it->patterns.value(skeleton) == pattern ||
        it->patterns.size() >= kMaxPatterns || skeleton.size() > kMaxChars ||
        pattern.size() > kMaxChars)
        return;
    it->patterns.insert(skeleton, pattern);
    changed();
}

void ZelDateForms::changed()
{
    // A QTimer can be started only from its own thread; a change made elsewhere stays in memory
    // until the next save. A running timer is not restarted, so a burst of changes cannot put the
    // write off. save() cannot be called directly here, because it takes m_lock, which the caller
    // holds.
    if (QCoreApplication::instance() && QThread::currentThread() == m_save.thread() &&
        !m_save.isActive())
        m_save.start();
}

void ZelDateForms::load()
{
    if (m_loaded)
        return;
    // Set before the file is opened, so a missing or refused file is tried only once.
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
        count > kMaxLocales)
        return;
    // Filled aside and moved in at the end, so a damaged entry leaves m_locales empty rather than
    // half read.
    QHash<QString, ZelLocaleDateForms> locales;
    for (qint32 i = 0; i < count; ++i) {
        QString name;
        ZelLocaleDateForms forms;
        in >> name >> forms;
        if (in.status() != QDataStream::Ok || name.size() > kMaxChars || !forms.wellFormed()) {
            slog().warning(QLatin1String("[dates] The kept date forms are damaged; they are "
                                         "read anew: ") +
                           m_path);
            return;
        }
        locales.insert(name, forms);
    }
    m_locales = std::move(locales);
}

bool ZelDateForms::save()
{
    QMutexLocker lock(&m_lock);
    // Without this, a save before the first lookup would replace the kept file with an empty one.
    load();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Replaces the old file only on commit(), so a failed write leaves it as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << libraryVersion() << qint32(m_locales.size());
    for (auto it = m_locales.cbegin(); it != m_locales.cend(); ++it)
        out << it.key() << it.value();
    return out.status() == QDataStream::Ok && file.commit();
}

} // namespace zel
