/*
 * Keeps a small set of per-user preferences in one INI file that is reached through settings().
 * The public getters and setters work through text(), put() and remove(), so an absent key comes
 * back as no value, and a value that cannot be decoded is logged and treated as absent. None of
 * the coroutines suspends, so a change is visible to the next read at once; writing it to disk is
 * left to QSettings except where sync() is called. Static initialisation also hands deviceIdGet()
 * to Config as the source of the device identifier.
 */
#include "storage.h"

#include "api/config.h"
#include "app_database.h"
#include "utils/bounded_json.h"
#include "utils/logger.h"
#include "utils/uuid_v1.h"

#include <QMutex>
#include <QSet>

#include <nlohmann/json.hpp>

namespace zel {

namespace {

// Every request and the realtime socket carry this installation's identifier.
[[maybe_unused]] const bool kDeviceIdPassedToWire = [] {
    // Runs during static initialisation, so no start-up code has to register the source; the
    // constant exists only to make this lambda run.
    Config::setDeviceIdSource(&Storage::deviceIdGet);
    return true;
}();

} // namespace

QSettings &Storage::settings()
{
    static QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zelvaro"),
                           QStringLiteral("zelvaro"));
    return store;
}

AppDatabase &Storage::db()
{
    // Never destroyed: a static one would close its worker after the
    // application object is gone, which crashes at exit.
    static auto *database = new AppDatabase;
    return *database;
}

// An absent key gives nothing, while a key holding an empty text gives that empty text. A caller
// that treats both alike has to test for it, as deviceIdGet() does.
std::optional<QString> Storage::text(const char *key)
{
    const QVariant v = settings().value(QLatin1String(key));
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void Storage::put(const char *key, const QVariant &value)
{
    settings().setValue(QLatin1String(key), value);
}

void Storage::remove(const char *key)
{
    settings().remove(QLatin1String(key));
}

void Storage::reportUndecodable(const char *key, const QString &why)
{
    // The mutex guards the set, which lives as long as the process. A second bad read of the same
    // key stays silent even when the reason differs.
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (reported.contains(QLatin1String(key)))
        return;
    reported.insert(QLatin1String(key));
    slog().warning(
        QStringLiteral("[storage] The preference \"%1\" cannot be read and is ignored: %2")
            .arg(QLatin1String(key), why));
}

QCoro::Task<QString> Storage::deviceIdGet()
{
    // Runs to completion without suspending, so two first reads on the UI
    // thread cannot both make an identifier.
    if (auto id = text(kDeviceId); id && !id->isEmpty())
        co_return *id;
    const QString fresh = UuidV1::generate();
    put(kDeviceId, fresh);
    // Written out at once: if the program ended before the identifier reached the file, the next
    // start would make a different one.
    settings().sync();
    co_return fresh;
}

QCoro::Task<std::pair<QString, QString>> Storage::selectedWorkspaceGet()
{
    const auto stored = text(kSelectedWorkspace);
    if (!stored)
        co_return std::pair<QString, QString>{};
    const auto json = parseJsonBounded(stored->toStdString());
    if (json.is_discarded() || !json.is_object()) {
        reportUndecodable(kSelectedWorkspace, QStringLiteral("not a JSON object"));
        co_return std::pair<QString, QString>{};
    }
    // A missing or null member becomes an empty text, and a value of another type its JSON form:
    // {"workspaceId":42} gives "42" and an empty site.
    auto member = [&json](const char *name) -> QString {
        auto it = json.find(name);
        if (it == json.end() || it->is_null())
            return {};
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        return QString::fromStdString(it->dump());
    };
    co_return std::pair<QString, QString>{member("workspaceId"), member("site")};
}

QCoro::Task<void> Storage::selectedWorkspaceSet(QString workspaceId, QString site)
{
    // Both values go under one key as one object, so the workspace and its site are replaced and
    // deleted together.
    nlohmann::ordered_json json;
    json["workspaceId"] = workspaceId.toStdString();
    json["site"] = site.toStdString();
    put(kSelectedWorkspace, QString::fromStdString(json.dump()));
    co_return;
}

QCoro::Task<void> Storage::selectedWorkspaceDel()
{
    remove(kSelectedWorkspace);
    co_return;
}

QCoro::Task<std::optional<QString>> Storage::homeTabGet()
{
    co_return text(kHomeTab);
}

QCoro::Task<void> Storage::homeTabSet(QString tab)
{
    put(kHomeTab, tab);
    co_return;
}

QCoro::Task<std::optional<QString>> Storage::themeGet()
{
    co_return text(kTheme);
}

QCoro::Task<void> Storage::themeSet(QString theme)
{
    put(kTheme, theme);
    co_return;
}

QCoro::Task<std::optional<QString>> Storage::languageGet()
{
    co_return text(kLanguage);
}

QCoro::Task<void> Storage::languageSet(QString tag)
{
    put(kLanguage, tag);
    co_return;
}

QCoro::Task<void> Storage::languageClear()
{
    remove(kLanguage);
    co_return;
}

QCoro::Task<std::optional<bool>> Storage::pushGet()
{
    // pushSet() stores a bool, which reads back as the text "true" or "false" both before and
    // after a restart. Another spelling, such as "1", is reported and counts as not set.
    const auto stored = text(kPush);
    if (!stored)
        co_return std::nullopt;
    if (*stored == QLatin1String("true"))
        co_return true;
    if (*stored == QLatin1String("false"))
        co_return false;
    reportUndecodable(kPush, QStringLiteral("not a boolean"));
    co_return std::nullopt;
}

QCoro::Task<void> Storage::pushSet(bool enabled)
{
    put(kPush, enabled);
    co_return;
}

QCoro::Task<std::optional<QString>> Storage::callTitleGetAndDel()
{
    auto title = text(kCallTitle);
    remove(kCallTitle);
    co_return title;
}

QCoro::Task<void> Storage::logout()
{
    for (const char *key : {kSelectedWorkspace, kHomeTab, kPush, kCallTitle})
        remove(key);
    // Forces the removals to disk, so a program that ends right afterwards does not bring the old
    // choices back at its next start.
    settings().sync();
    co_return;
}

} // namespace zel
