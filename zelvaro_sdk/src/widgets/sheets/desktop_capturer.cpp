/*
 * Talks to the media stack over a method channel and an event stream, and converts sources to and
 * from engine values. Requests go out with a map of type names, and answers and events both come
 * in through DesktopCapturerSource::fromValue, after which a source without an id is dropped. The
 * event stream is shared by all subscribers and counted, so each subscribe() needs one matching
 * unsubscribe().
 */
#include "desktop_capturer.h"

#include "core/channel_call.h"
#include "utils/logger.h"

namespace zel {

namespace {
// Both kinds together become {"types": ["window", "screen"]}, in the order given; no kinds give an
// empty list, not a missing key.
engine::Value typesValue(const QList<DesktopSourceType> &types)
{
    engine::ValueList list;
    for (DesktopSourceType t : types)
        list.emplace_back(desktopSourceTypeName(t));
    engine::ValueMap args;
    args.emplace_back(engine::Value("types"), engine::Value(std::move(list)));
    return engine::Value(std::move(args));
}
} // namespace

QString desktopSourceTypeName(DesktopSourceType type)
{
    return type == DesktopSourceType::window ? QStringLiteral("window") : QStringLiteral("screen");
}

// Tolerates incomplete maps: a missing key leaves the field's default, and a type other than
// "window" is read as a screen. Callers detect an unusable source by its empty id.
DesktopCapturerSource DesktopCapturerSource::fromValue(const engine::Value &value)
{
    DesktopCapturerSource s;
    if (const auto *v = value.find("id"))
        s.id = v->toQString();
    if (const auto *v = value.find("name"))
        s.name = v->toQString();
    if (const auto *v = value.find("type"))
        s.type = v->toQString() == QLatin1String("window") ? DesktopSourceType::window
                                                           : DesktopSourceType::screen;
    if (const auto *v = value.find("thumbnail")) {
        // Bytes in another representation are ignored and leave the thumbnail empty. QByteArray
        // copies them here, so the source does not depend on the value's lifetime.
        if (const auto *bytes = v->get<std::vector<uint8_t>>())
            s.thumbnail =
                QByteArray(reinterpret_cast<const char *>(bytes->data()), qsizetype(bytes->size()));
    }
    return s;
}

engine::Value DesktopCapturerSource::toValue() const
{
    engine::ValueMap map;
    map.emplace_back(engine::Value("id"), engine::Value(id));
    map.emplace_back(engine::Value("name"), engine::Value(name));
    map.emplace_back(engine::Value("type"), engine::Value(desktopSourceTypeName(type)));
    map.emplace_back(engine::Value("thumbnail"),
                     engine::Value(std::vector<uint8_t>(thumbnail.begin(), thumbnail.end())));
    return engine::Value(std::move(map));
}

DesktopCapturer::DesktopCapturer()
    : m_events(QString::fromLatin1(kEvents))
{}
DesktopCapturer::~DesktopCapturer() = default;

DesktopCapturer &DesktopCapturer::instance()
{
    // Created at first use and never destroyed, so it stays usable while other static objects are
    // torn down at exit.
    static auto *capturer = new DesktopCapturer;
    return *capturer;
}

QCoro::Task<QList<DesktopCapturerSource>>
DesktopCapturer::getSources(QList<DesktopSourceType> types)
{
    const engine::Value answer = co_await invokeChannelMethod(
        QString::fromLatin1(kChannel), QStringLiteral("desktopCapturer.getSources"),
        typesValue(types));
    QList<DesktopCapturerSource> out;
    // An answer that is not a list yields an empty result. A failure thrown by the call is not
    // caught here and reaches whoever awaits the task.
    if (const auto *list = answer.get<engine::ValueList>()) {
        for (const auto &v : *list) {
            DesktopCapturerSource s = DesktopCapturerSource::fromValue(v);
            if (!s.id.isEmpty())
                out << s;
        }
    }
    co_return out;
}

QCoro::Task<> DesktopCapturer::updateSources(QList<DesktopSourceType> types)
{
    co_await invokeChannelMethod(QString::fromLatin1(kChannel),
                                 QStringLiteral("desktopCapturer.updateSources"),
                                 typesValue(types));
}

void DesktopCapturer::subscribe()
{
    // Compares the old count: the first subscriber sees 0 and opens the stream, a second sees 1
    // and returns.
    if (m_subscribers++ > 0)
        return;
    m_events.listen({[this](const engine::Value &event) { onEvent(event); },
                     [](const QString &code, const QString &message) {
                         slog().warning(QStringLiteral("desktop capture events failed: ") + code +
                                        QStringLiteral(" ") + message);
                     },
                     {}});
}

void DesktopCapturer::unsubscribe()
{
    // A call at zero is ignored, so the count cannot go negative. From 2 it drops to 1 and the
    // stream stays; from 1 it drops to 0 and the stream ends.
    if (m_subscribers == 0 || --m_subscribers > 0)
        return;
    m_events.end();
}

// Events without a source, without an id or of an unknown kind are dropped silently.
void DesktopCapturer::onEvent(const engine::Value &event)
{
    const QString kind = event.find("event") ? event.find("event")->toQString() : QString();
    const engine::Value *source = event.find("source");
    if (!source)
        return;
    const DesktopCapturerSource s = DesktopCapturerSource::fromValue(*source);
    if (s.id.isEmpty())
        return;
    if (kind == QLatin1String("added"))
        Q_EMIT sourceAdded(s);
    else if (kind == QLatin1String("removed"))
        Q_EMIT sourceRemoved(s);
    else if (kind == QLatin1String("thumbnailChanged"))
        Q_EMIT thumbnailChanged(s);
}

} // namespace zel
