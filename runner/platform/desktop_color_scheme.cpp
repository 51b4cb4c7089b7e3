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

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent)
    : DesktopColorScheme([] { return QDBusConnection::sessionBus(); }, parent)
{}

DesktopColorScheme::DesktopColorScheme(ConnectionFactory connect, QObject *parent)
    : QObject(parent)
    , m_connect(std::move(connect))
{}

DesktopColorScheme::~DesktopColorScheme()
{
    // The worker subscribes this object; it must be done before the object goes.
    m_connecting.waitForFinished();
}

void DesktopColorScheme::start()
{
    if (m_started)
        return;
    m_started = true;
    // Connecting to the bus and adding the signal match both wait for the bus
    // daemon's answers: done on a worker so start-up never waits for them.
    m_connecting = QtConcurrent::run([makeConnection = m_connect, self = this] {
        QDBusConnection connection = makeConnection();
        if (connection.isConnected()) {
            connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), self,
                               SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        }
        return connection;
    });
    auto *watcher = new QFutureWatcher<QDBusConnection>(this);
    connect(watcher, &QFutureWatcher<QDBusConnection>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusConnection connection = m_connecting.result();
        if (!connection.isConnected()) {
            report(platform::TitleBarTheme::Unchanged);
            return;
        }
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
