#include "desktop_color_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// The bus matches the slot by its exact normalised signature.
// clang-format off
const char *const kChangedSlot = SLOT(onSettingChanged(QString,QString,QDBusVariant));
// clang-format on

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : DesktopColorScheme([] { return QDBusConnection::sessionBus(); }, parent)
{}

DesktopColorScheme::DesktopColorScheme(ConnectionFactory connect, QObject *parent)
    : QObject(parent)
    , m_connect(std::move(connect))
{}

DesktopColorScheme::~DesktopColorScheme() = default;

void DesktopColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    // Connecting to the bus waits for the bus daemon's answers: done on a
    // worker so start-up never waits for it.
    m_connecting = QtConcurrent::run(m_connect);
    auto *watcher = new QFutureWatcher<QDBusConnection>(this);
    connect(watcher, &QFutureWatcher<QDBusConnection>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusConnection connection = m_connecting.result();
        if (!connection.isConnected()) {
            report(platform::TitleBarTheme::Unchanged);
            return;
        }
        // Subscribed from this object's own thread, where its changes arrive.
        QDBusConnection(connection)
            .connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     kChangedSlot);
        read(connection);
    });
    watcher->setFuture(m_connecting);
}

void DesktopColorScheme::read(const QDBusConnection &connection)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            report(platform::TitleBarTheme::Unchanged);
            return;
        }
        report(themeFromValue(QVariant::fromValue(reply.value())));
    });
}

void DesktopColorScheme::onSettingChanged(const QString &nameSpace, const QString &key,
                                          const QDBusVariant &value)
{
    if (nameSpace != kNamespace || key != kKey)
        return;
    report(themeFromValue(QVariant::fromValue(value)));
}

void DesktopColorScheme::report(platform::TitleBarTheme theme)
{
    m_theme = theme;
    Q_EMIT themeRead(theme);
}

platform::TitleBarTheme DesktopColorScheme::themeFromValue(const QVariant &value)
{
    // The portal's Read wraps the setting in a second variant; a few levels of
    // wrapping are unwrapped, never an unbounded chain.
    QVariant v = value;
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.metaType() != QMetaType::fromType<uint>())
        return platform::TitleBarTheme::Unchanged;
    return platform::TitleBarThemeFromColorScheme(v.value<uint>());
}
