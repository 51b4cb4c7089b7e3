// An engine of its own for each test: scripted rooms, a manual clock, a
// session with one workspace, a fixed room token and a log recorder.
#pragma once

#include "api/api_failure.h"
#include "api/rpc/api_config.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/support/agenda_tracker.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "core/callkit/transcript/caption_settings.h"
#include "fake_room.h"
#include "overlay_toast.h"
#include "utils/logger.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace zeltest {

inline const QString kRoomToken = QStringLiteral("rt.9f2c41d7e6b84a55.secret-room-token");
inline const QString kRoomUrl = QStringLiteral("wss://rooms.example.test/rtc");

struct Outcome
{
    bool done = false;
    std::exception_ptr error;
    QString errorText() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

// Starts a task and records how it ended, without blocking.
inline QCoro::Task<> track(QCoro::Task<> task, Outcome *out)
{
    try {
        co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Every record the logger sees while it lives.
class LogRecorder
{
public:
    // level: the lowest level recorded (debug lines are below the root's INFO).
    explicit LogRecorder(zel::LogLevel level = zel::LogLevel::Info)
        : m_level(zel::Logger::level())
    {
        zel::Logger::setLevel(level);
        m_id = zel::Logger::addListener([this](const zel::LogRecord &r) { records << r; });
    }
    ~LogRecorder()
    {
        zel::Logger::removeListener(m_id);
        zel::Logger::setLevel(m_level);
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const auto &r : records)
            n += r.message.startsWith(prefix) ? 1 : 0;
        return n;
    }
    bool mentions(const QString &text) const
    {
        for (const auto &r : records)
            if (r.message.contains(text) || r.error.contains(text) || r.stackTrace.contains(text))
                return true;
        return false;
    }
    QList<zel::LogRecord> records;

private:
    zel::LogLevel m_level;
    int m_id = 0;
};

struct CallKitRig
{
    zel::ManualClock clock;
    zel::CallDiagnostics diagnostics{clock, [](const QString &, const QString &) {}};
    zel::LiveKitSignalDecodeGuard guard{diagnostics};
    zel::AgendaTracker agenda{zel::eventsController(),
                              [](QString, QString) -> QCoro::Task<std::shared_ptr<zel::ZelActor>> {
                                  co_return std::shared_ptr<zel::ZelActor>();
                              }};
    QList<QPointer<zel::FakeRoom>> rooms;
    QString territory = QStringLiteral("DE");
    QString version = QStringLiteral("3.4.5");
    bool tokenFails = false;
    // When set, the room token fails with this.
    std::exception_ptr tokenError;
    bool workspaceSelected = true;
    int auths = 0;
    // Every failure the engine recorded: its text and keys.
    QList<std::pair<QString, zel::ZelEventParameters>> recorded;
    // Scripts each room the engine makes from now on, before it is used.
    std::function<void(zel::FakeRoom &room)> prepareRoom;
    // Runs while a join signs in: the call's room exists, nothing is connected.
    std::function<void()> onAuth;
    // The caption settings calls start with, over a preferences file of their own.
    QTemporaryDir prefsDir;
    QSettings prefs{prefsDir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    zel::CaptionSettings captions{&prefs};
    // The stored transcript lines the server answers, and the pages asked for.
    QList<zel::ZelTranscription> storedLines;
    QList<std::pair<QString, qint64>> transcriptPages;
    std::unique_ptr<zel::CallKit> kit;

    CallKitRig()
    {
        zel::CallKitDeps deps;
        deps.captionSettings = &captions;
        deps.transcriptPages = [this](QString, QString actorId,
                                      qint64 offset) -> QCoro::Task<QList<zel::ZelTranscription>> {
            transcriptPages.append({actorId, offset});
            co_return storedLines.mid(offset, 100);
        };
        deps.roomFactory = [this](const zel::RoomOptions &options) {
            auto room = std::make_unique<zel::FakeRoom>(options);
            rooms << room.get();
            if (prepareRoom)
                prepareRoom(*room);
            return room;
        };
        deps.roomToken = [this](QString, QString) -> QCoro::Task<QString> {
            if (tokenError)
                std::rethrow_exception(tokenError);
            if (tokenFails)
                throw std::runtime_error("token refused");
            co_return kRoomToken;
        };
        deps.territory = [this] { return territory; };
        deps.appVersion = [this]() -> QCoro::Task<QString> { co_return version; };
        deps.clock = &clock;
        deps.decodeGuard = &guard;
        deps.agenda = &agenda;
        deps.diagnostics = &diagnostics;
        deps.recordError = [this](const std::exception_ptr &error,
                                  const zel::ZelEventParameters &keys) {
            recorded.append({zel::errorText(error), keys});
        };
        kit = std::make_unique<zel::CallKit>(std::move(deps));
        kit->setSession(zel::CallSession{
            [this](QString) -> QCoro::Task<> {
                ++auths;
                if (onAuth)
                    onAuth();
                co_return;
            },
            [this]() -> std::optional<zel::ZelSelectedWorkspace> {
                if (!workspaceSelected)
                    return std::nullopt;
                auto config = std::make_shared<zel::ApiConfig>();
                config->livekitUrl = kRoomUrl;
                return zel::ZelSelectedWorkspace::fromWorkspace(
                    QStringLiteral("ws1"), QStringLiteral("Workspace"), config, {});
            },
            [] { return qint64(7); },
        });
        // As the program binds it: the design kit's toast over the window.
        kit->setToastPresenter([](QWidget *window, const QString &message, zel::Clock &clock) {
            zel::showOverlayToast(window, message, clock);
        });
    }

    // Lets a teardown that is between two turns of the event loop finish
    // before the engine goes.
    ~CallKitRig()
    {
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }

    zel::FakeRoom *room() const { return static_cast<zel::FakeRoom *>(kit->room()); }

    static zel::CallOptions chatMeeting()
    {
        zel::CallOptions options;
        options.actorId = QStringLiteral("actor-1");
        options.workspaceId = QStringLiteral("ws1");
        options.title = QStringLiteral("Planning");
        return options;
    }

    // Starts a chat meeting and lets it join; true when the room connected.
    bool startMeeting(zel::CallOptions options = chatMeeting())
    {
        Outcome started;
        auto t = track(kit->startCall(std::move(options)), &started);
        return started.done && !started.error && kit->IsActiveCall();
    }
};

} // namespace zeltest
