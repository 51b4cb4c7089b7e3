/*
 * Declares static factories for events that carry parameters and constants for events that carry
 * none. Both give a ZelEvent that a sender hands to ZelAnalytics through track() or logEvent(), as
 * ZelPerf does with the perf events and Auth with the login ones. Optional parameters keep "not
 * known" apart from a real value such as 0 or false. The shaping helpers at the end turn raw
 * numbers into bucket texts, so a sender passes the number it measured and not a bucket.
 */
#pragma once

#include "core/analytics/zel_event.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace zel {

// The complete vocabulary of analytics events. Every event name and parameter
// key lives here; senders pass plain values and the factories shape them
// (texts clipped, numbers bucketed, flags as texts).
class ZelEvents
{
public:
    using OptText = std::optional<QString>;
    using OptInt = std::optional<qint64>;

    // Server calls and session.
    static ZelEvent apiRestFallback(const QString &method, const QString &host);
    static ZelEvent apiServerUnsupported(const QString &method, const QString &host);
    static ZelEvent apiNetworkError(const QString &method);
    static ZelEvent apiTimeout(const QString &method);
    // The redirected flag has three states: leave it out when the sender does not know, since
    // false is a statement of its own.
    static ZelEvent sessionExpired(const QString &method, const QString &scope,
                                   std::optional<bool> redirected = std::nullopt);
    // The duration comes before the reason, so a sender that has a reason but measured no time
    // must write sessionRestore(result, std::nullopt, reason).
    static ZelEvent sessionRestore(const QString &result, OptInt durationMs = std::nullopt,
                                   const OptText &reason = std::nullopt);
    // The default and the text Auth passes after creating a session are the same, "token".
    static ZelEvent login(const QString &method = QStringLiteral("token"));
    // Auth sends "session_create" as the stage when the session call chain throws;
    // loginFailureStage() yields "redirect_create", "canceled" or "authenticate" for the earlier
    // steps. Stage and reason are both texts, so swapping them still compiles.
    static ZelEvent loginFailed(const QString &stage, const QString &reason);
    // The reason is optional but has no default, so a successful open must pass std::nullopt
    // explicitly.
    static ZelEvent workspaceOpen(const QString &result, const OptText &reason,
                                  const QString &realtime, qint64 durationMs);
    // Source, route and result are three texts in a row; the compiler cannot catch a wrong order,
    // so check it at each call.
    static ZelEvent actorOpen(const QString &source, const QString &route, const QString &result,
                              const OptText &reason, qint64 durationMs, bool wsSwitched);
    // The down time is optional because not each state has one; pass std::nullopt and not 0, which
    // would read as a measured zero.
    static ZelEvent realtimeSocket(const QString &state, qint64 attempts,
                                   OptInt downMs = std::nullopt,
                                   const OptText &reason = std::nullopt);
    // Four counts of one type, in the order sessions, ok, dropped, failed. A swapped pair compiles
    // and silently corrupts the figures.
    static ZelEvent pushTokenRegistered(qint64 sessions, qint64 ok, qint64 dropped, qint64 failed);
    static ZelEvent modelTypeMismatch(const QString &model, const QString &field,
                                      const QString &actualType);
    static ZelEvent urlLaunchFailed(const QString &scheme, const QString &surface,
                                    const QString &result);

    // Application screens.
    static ZelEvent uiControl(const QString &screen, const QString &control,
                              const OptText &state = std::nullopt);
    static ZelEvent uiErrorState(const QString &surface, const QString &action);
    static ZelEvent screenTabSelected(const QString &screen, const QString &tab);
    static ZelEvent homeTabSelected(const QString &tab);
    static ZelEvent homeFilterSelected(const QString &list, const QString &filter);
    static ZelEvent homeComposeTapped(const QString &list);
    static ZelEvent homeSidebarToggled(bool collapsed);
    static ZelEvent workspaceSelected(bool changed);
    static ZelEvent workspaceSidebarSelected(qint64 position, const QString &source);
    static ZelEvent searchOpened(const QString &from);
    static ZelEvent searchScopeChanged(const QString &scope);
    // Takes the length of the query and not its text, so what the user typed never reaches this
    // factory.
    static ZelEvent searchPerformed(const QString &scope, qint64 queryLength, qint64 results);
    static ZelEvent searchResultOpened(const QString &type, qint64 position);
    static ZelEvent notifCenterOpened(qint64 unread);
    static ZelEvent notifItemOpened(const QString &type);
    static ZelEvent notifSettingChanged(const QString &type, bool enabled,
                                        const OptText &duration = std::nullopt);
    static ZelEvent settingChanged(const QString &setting, const QString &value);
    static ZelEvent logoutConfirm(const QString &step);
    static ZelEvent listSwipeAction(const QString &list, const QString &action,
                                    const QString &trigger, bool ok);
    static ZelEvent eventReaction(const QString &type, const QString &outcome);
    static ZelEvent whatsNewShown(const QString &trigger);
    static ZelEvent whatsNewPage(qint64 index);
    static ZelEvent whatsNewClosed(const QString &action, qint64 pagesSeen);
    static ZelEvent reviewRequested(qint64 goodCalls, qint64 installDays, bool available);

    // Chat, attachments and AI.
    static ZelEvent chatMessageSent(OptInt durationMs, bool reply, qint64 files, qint64 length);
    // The two trailing flags are edit, then retry; both are plain bools, so a swap goes unnoticed
    // by the compiler.
    static ZelEvent chatSendFailed(const QString &reason, const OptText &stage, qint64 durationMs,
                                   bool edit, bool retry);
    static ZelEvent attachmentUpload(const QString &surface, bool ok, const OptText &reason,
                                     qint64 files, qint64 durationMs);
    // As with searches, only the number of characters is passed, not the prompt.
    static ZelEvent aiPromptSent(const QString &surface, qint64 chars);
    static ZelEvent aiStop(const QString &result);
    static ZelEvent aiAskToggled(bool on);
    static ZelEvent aiConversationOpened(const QString &how);
    static ZelEvent aiAnswerAction(const QString &action);

    // Calls and meetings.
    static ZelEvent callSessionStarted(const QString &kind);
    static ZelEvent callJoined(qint64 joinMs, const QString &kind);
    static ZelEvent callConnectionState(const QString &state, const OptText &reason,
                                        qint64 reconnectCount);
    // Both values are milliseconds: the total first, the late part second.
    static ZelEvent callReconnectTailLate(qint64 totalMs, qint64 lateMs);
    // The duration is in milliseconds although callLengthBucket() takes seconds: a 90 second call
    // is 90000 here and 90 there.
    static ZelEvent callEnded(qint64 durationMs, qint64 reconnectCount, qint64 publishFailures,
                              bool micEverEnabled, bool joined, const QString &reason);
    static ZelEvent callPlatformEvent(const QString &event);
    // The request, attempt and result events for the microphone share target and origin, so pass
    // the same pair to all three for one toggle or they cannot be matched up.
    static ZelEvent micToggleRequested(bool target, const QString &origin);
    static ZelEvent micToggleAttempt(bool target, const QString &origin, qint64 attempt);
    // Here attempts is a count for the whole toggle, while micToggleAttempt() takes the number of
    // one attempt. To give an error code without a failure stage, pass std::nullopt for the stage
    // first.
    static ZelEvent micToggleResult(bool target, const QString &origin, const QString &result,
                                    qint64 attempts, qint64 durationMs,
                                    const OptText &failureStage = std::nullopt,
                                    const OptText &errorCode = std::nullopt);
    static ZelEvent micState(bool on);
    static ZelEvent micRequestAfterEnd(bool target, const QString &origin, const QString &callId);
    static ZelEvent micPublishBlocked(const QString &permission);
    static ZelEvent silentMicDetected(const QString &reason, qint64 stagnantSamples);
    static ZelEvent callSignalDecodeFailed(const QString &code);
    static ZelEvent thermalCallMitigation(const QString &level, qint64 videos);
    static ZelEvent callDeviceChanged(const QString &kind, bool ok);
    static ZelEvent callDeviceLost(const QString &kind);
    static ZelEvent callDevicePickerOpened(const QString &surface);
    static ZelEvent callEndPopSkipped(const QString &stage);
    static ZelEvent callCommentShown(bool mention);
    static ZelEvent callCommentAction(const QString &action);
    static ZelEvent callChatOpened(const QString &surface);
    static ZelEvent callParticipantInfoOpened(bool local);
    static ZelEvent transcriptOpened(const QString &surface);
    static ZelEvent transcriptAction(const QString &action);
    static ZelEvent transcriptSearch(qint64 results);
    static ZelEvent captionLatency(qint64 ms, bool live);
    static ZelEvent captionsToggled(bool on);
    static ZelEvent captionSettingChanged(const QString &setting, const QString &value);

    // Performance.
    static ZelEvent perfFirstFrame(qint64 durationMs);
    // ZelPerf measures the duration from the route change to the engine's next frame callback.
    static ZelEvent perfScreenOpen(const QString &screen, qint64 durationMs);
    // ZelPerf sends between 30 and 3600 frames per report. Slow and frozen are counted by separate
    // tests, so a frozen frame need not be among the slow ones and the two must not be subtracted
    // from each other.
    static ZelEvent perfFrames(const QString &screen, qint64 frames, qint64 slow, qint64 frozen,
                               qint64 worstMs, const QString &glass);

    // Events without parameters.
    static const ZelEvent loginStarted;
    // These are objects and not functions, so they are used without parentheses, as in
    // track(ZelEvents::loginStarted). Do not read them from a static initializer in another source
    // file, because the language does not fix the order in which such objects are built.
    static const ZelEvent logout;
    static const ZelEvent workspaceSwitcherOpened;
    static const ZelEvent notifClearAll;
    static const ZelEvent notifMarkAllRead;
    static const ZelEvent aiRefresh;
    static const ZelEvent aiReplyStalled;
    static const ZelEvent callCreated;
    static const ZelEvent callCommentsMuted;

    // Shaping, public for the senders' tests.
    static QString clip(const QString &text);
    // Takes milliseconds, like the duration parameters of the factories.
    static QString durationBucket(qint64 ms);
    static QString renderTimeBucket(qint64 ms);
    // Takes seconds; divide a millisecond duration by 1000 first, so 90000 ms goes in as 90.
    static QString callLengthBucket(qint64 seconds);
    static QString messageLengthBucket(qint64 chars);
    static QString promptLengthBucket(qint64 chars);
    static QString messageFilesBucket(qint64 files);
    static QString uploadFilesBucket(qint64 files);
    static QString frozenFramesBucket(qint64 frames);
    static QString sampleFramesBucket(qint64 frames);
    // Takes a share in whole percent and not a frame count: 900 slow frames out of 3600 go in as
    // 25.
    static QString slowShareBucket(qint64 percent);
    static QString installAgeBucket(qint64 days);
    static QString workspacePositionBucket(qint64 position);
    static QString transcriptResultsBucket(qint64 results);
    static QString unreadBucket(qint64 unread);
    // The one helper whose edges come from the caller, as a braced list. The list does not own its
    // elements, so it must not be kept beyond the call.
    static QString searchBucket(qint64 n, std::initializer_list<qint64> edges);
};

} // namespace zel
