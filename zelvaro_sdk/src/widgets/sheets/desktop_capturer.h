#pragma once

#include "core/plugin_event_stream.h"
#include "engine/value.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

namespace zel {

enum class DesktopSourceType { window, screen };

// A source the desktop can be captured from, as the media stack reports it.
struct DesktopCapturerSource
{
    QString id;
    QString name;
    // Encoded image bytes; may be empty.
    QByteArray thumbnail;
    DesktopSourceType type = DesktopSourceType::screen;

    static DesktopCapturerSource fromValue(const engine::Value &value);
    engine::Value toValue() const;
    bool operator==(const DesktopCapturerSource &) const = default;
};

QString desktopSourceTypeName(DesktopSourceType type);

// The media stack's desktop-capture facility, over its channel: listing the
// sources of given kinds, asking for a rescan, and the events of sources
// added, removed and whose thumbnail changed. The event stream is listened to
// while anyone subscribes.
class DesktopCapturer : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannel = "zelvaro/media_stack";
    static constexpr const char *kEvents = "zelvaro/media_stack/desktop_capturer";

    static DesktopCapturer &instance();

    QCoro::Task<QList<DesktopCapturerSource>> getSources(QList<DesktopSourceType> types);
    QCoro::Task<> updateSources(QList<DesktopSourceType> types);

    // Counts the listeners of the three events; the stream runs while any.
    void subscribe();
    void unsubscribe();
    bool isListening() const { return m_events.isListening(); }

Q_SIGNALS:
    void sourceAdded(const zel::DesktopCapturerSource &source);
    void sourceRemoved(const zel::DesktopCapturerSource &source);
    void thumbnailChanged(const zel::DesktopCapturerSource &source);

private:
    DesktopCapturer();
    ~DesktopCapturer() override;
    void onEvent(const engine::Value &event);
    int m_subscribers = 0;
    // The engine (and its messenger) may be gone when the last subscriber
    // leaves, e.g. when the client's window closed while a dialog still
    // listened.
    PluginEventStream m_events;
};

} // namespace zel
