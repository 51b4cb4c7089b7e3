// The meeting tab over a router of its own: "/event" holds the tab, "/other"
// covers it and "/meeting" records what it was pushed with (or fails). The
// users come from a script, time from a manual clock, the devices from a
// synthetic media stack on an engine of the test's own, and the running call
// from a scripted engine.
#pragma once

#include "core/app_binding.h"
#include "core/callkit/media/hardware_service.h"
#include "core/callkit/media/media_stack_channel.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "engine/engine.h"
#include "models/zel_actor.h"
#include "screens/meeting/preview/meeting_preview.h"
#include "synthetic_media_stack.h"
#include "view_fixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStackedWidget>

#include <memory>
#include <optional>
#include <stdexcept>

namespace zeltest {

// The users "meet/user/list" answers, one answer per poll.
struct ScriptedUsers
{
    QList<zel::ZelUser> users;
    // Read anew at each poll, so a test can switch it between two polls of the same loader.
    bool fail = false;
    // One entry per poll, failed ones included, in manual-clock milliseconds, or 0 while no clock
    // is set.
    QList<qint64> pollTimes;
    zel::ManualClock *clock = nullptr;

    int polls() const { return int(pollTimes.size()); }

    std::function<QCoro::Task<QList<zel::ZelUser>>(QString, QString)> loader()
    {
        // The lambda keeps a pointer to this struct, so the struct must stay in place for as long
        // as the loader may be called.
        return [this](QString, QString) -> QCoro::Task<QList<zel::ZelUser>> {
            // Noted before the failure check, so a failing poll still counts: two good polls and a
            // failed one make polls() 3.
            pollTimes << (clock ? clock->monotonicMs() : 0);
            if (fail)
                throw std::runtime_error("user list unavailable");
            co_return users;
        };
    }
};

// The saId differs from the id on purpose of telling them apart: user 2 gets saId 102, so a check
// on an avatar shows which of the two it carries.
inline zel::ZelUser userOf(qint64 id, const QString &nick)
{
    zel::ZelUser user;
    user.id = id;
    user.saId = 100 + id;
    user.nick = nick;
    return user;
}

inline std::shared_ptr<zel::ZelActor> planningActor()
{
    return zel::ZelActor::fromJson({{"id", "actor-1"}, {"title", "Planning"}}, "ws1");
}

struct PreviewRig
{
    zel::ManualClock clock;
    ScriptedUsers users;
    // Declared before the stack and the hardware service, so it is destroyed after them.
    engine::Engine engine{engine::EngineProject{}};
    std::unique_ptr<SyntheticMediaStack> stack;
    std::unique_ptr<zel::HardwareService> hardware;
    zel::MediaStackChannel media;
    std::shared_ptr<zel::ZelActor> actor = planningActor();
    std::unique_ptr<ThemedWindow> window;
    QStackedWidget *host = nullptr;
    // The call facade the tab is built with.
    std::function<zel::CallKitActiveCall()> call;
    // What "/meeting" was pushed with.
    std::optional<zel::CallOptions> meetingOptions;
    QString meetingTitle;
    bool meetingFails = false;

    PreviewRig()
    {
        users.clock = &clock;
        zel::AppBinding::ensureInitialized(&engine);
        stack = std::make_unique<SyntheticMediaStack>(engine.platformMessenger());
        hardware = std::make_unique<zel::HardwareService>();
    }
    ~PreviewRig()
    {
        // The router is a singleton and its route builders hold a pointer to this rig, so it is
        // reset before anything they use goes away.
        zel::ZelRouter::instance().resetForTest();
        window.reset();
        // Deletions the window left pending run here, while the hardware service and the stack
        // still exist.
        settle();
        hardware.reset();
        // The engine member dies only after this body, so the binding lets go of it first.
        zel::AppBinding::ensureInitialized(nullptr);
        stack.reset();
    }

    static void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone when no event loop is running, so they
        // are delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The result points into this rig, which must therefore outlive the tab built with it.
    zel::PreviewDeps deps()
    {
        zel::PreviewDeps d;
        d.users = users.loader();
        d.clock = &clock;
        d.media = &media;
        SyntheticMediaStack *s = stack.get();
        d.textures = [s] { return s->textures(); };
        d.hardware = hardware.get();
        return d;
    }

    // Shows "/event" with the tab in a window of the given size.
    void open(QSize size = QSize(720, 720))
    {
        zel::ZelRouter &router = zel::ZelRouter::instance();
        router.resetForTest();
        window = std::make_unique<ThemedWindow>(zel::ZelBrightness::light, size);
        host = window->add(new QStackedWidget);
        PreviewRig *rig = this;
        router.setRoutes({
            {QStringLiteral("/event"),
             {},
             [rig](const zel::RoutePage &) -> QWidget * {
                 // "call" must be set before open(): invoking an empty std::function throws
                 // std::bad_function_call.
                 return new zel::MeetingPreview(rig->actor, rig->call(), rig->deps());
             }},
            {QStringLiteral("/other"),
             {},
             [](const zel::RoutePage &) { return new QLabel("other"); }},
            {QStringLiteral("/meeting"),
             [rig]() -> std::optional<QString> {
                 // Thrown before the page builder runs, so a failed join leaves meetingOptions
                 // unset.
                 if (rig->meetingFails)
                     throw std::runtime_error("meeting screen unavailable");
                 return std::nullopt;
             },
             [rig](const zel::RoutePage &p) -> QWidget * {
                 // The pointer form of any_cast gives null for a missing or different type instead
                 // of throwing.
                 const auto *options = std::any_cast<zel::CallOptions>(&p.extra);
                 rig->meetingOptions = options ? std::optional(*options) : std::nullopt;
                 rig->meetingTitle = zel::NavMeetingQ::fromMap(p.query).title.value_or(QString());
                 return new QLabel("meeting");
             }},
        });
        router.setHost(host);
        router.go(QStringLiteral("/event"));
        window->show();
    }

    zel::MeetingPreview *tab() const
    {
        // Index 0 is the bottom page, so the tab is still found while another route covers it.
        QWidget *page =
            zel::ZelRouter::instance().stack().isEmpty() || !host ? nullptr : host->widget(0);
        if (!page)
            return nullptr;
        // The page may be the tab itself or a widget that contains it.
        if (auto *own = qobject_cast<zel::MeetingPreview *>(page))
            return own;
        return page->findChild<zel::MeetingPreview *>();
    }
    // Also null while the tab shows the return-to-call panel in place of the preview.
    zel::PreviewWidget *preview() const { return tab() ? tab()->preview() : nullptr; }
};

} // namespace zeltest
