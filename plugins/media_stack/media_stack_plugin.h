#pragma once

#include "engine/event_channel.h"
#include "plugins/lazy_channel_plugin.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

namespace zel_plugins {

class CallMediaHost;
class MediaCaptureHost;

// One desktop capture source as the plug-in lists it.
struct CaptureSource
{
    QString id;
    QString name;
    QString type;         // "window" or "screen"
    QByteArray thumbnail; // PNG; empty when nothing could be grabbed
};

// The media stack on "zelvaro/media_stack": the local devices and their
// captures (MediaCaptureHost lists those methods), call media sessions
// (CallMediaHost lists those), and the desktop capture facility:
//   "desktopCapturer.getSources"    {types: ["window", "screen"]} → list of
//                                    {id, name, type, thumbnail (bytes)}
//   "desktopCapturer.updateSources" {types} → null; rescans, and reports the
//                                    differences on the event channel
//                                    "zelvaro/media_stack/desktop_capturer" as
//                                    {event: "added" | "removed" | "thumbnailChanged", source}
// Screens are the application's screens; windows are the window manager's
// client list on X11 and none on other window systems.
class MediaStackPlugin : public ChannelPlugin
{
public:
    static constexpr const char *kChannel = "zelvaro/media_stack";
    static constexpr const char *kEvents = "zelvaro/media_stack/desktop_capturer";
    static constexpr QSize kThumbnailSize = QSize(320, 180);

    // Desktop capture only, without event streams (tests).
    MediaStackPlugin();
    // The implementation library's side (media_stack_impl), created on the
    // first call by the thin plug-in, which holds the channel and its three
    // event streams from registration on; the multimedia module comes with
    // this library only.
    explicit MediaStackPlugin(LazyChannelPlugin *host);
    ~MediaStackPlugin() override;

    void handle(const engine::MethodCall &call,
                std::unique_ptr<engine::MethodResult> result) override;

    // The sources of the kinds asked for, screens first by the platform's order.
    static QList<CaptureSource> listSources(bool windows, bool screens);

private:
    void rescan(bool windows, bool screens);
    void send(const char *event, const CaptureSource &source);

    LazyChannelPlugin *m_host = nullptr;
    QList<CaptureSource> m_known;
    std::unique_ptr<MediaCaptureHost> m_capture;
    std::unique_ptr<CallMediaHost> m_calls;
};

} // namespace zel_plugins
