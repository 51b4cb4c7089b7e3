/*
 * Turns typed arguments into named events with a fixed key order, so that call sites do not spell
 * out keys or value formats. Each factory feeds a small fluent builder, which clips or passes
 * texts, writes booleans as words or as real booleans, leaves out absent optional values and
 * finally converts itself into the event. Numbers that call for grouping go through the bucket
 * functions, sometimes next to the raw value and sometimes in place of it. Events without
 * parameters are shared constants at the end. Nothing is sent from here; the finished event is
 * handed to the analytics service by the caller.
 */
#include "core/analytics/zel_events.h"

#include "utils/platform.h"

namespace zel {

namespace {

using OptText = ZelEvents::OptText;
using OptInt = ZelEvents::OptInt;

// Builds one event's parameters in order.
class Build
{
public:
    explicit Build(QString name)
    {
        m_event.name = std::move(name);
        // The longest event built here, perf_frames, has eight parameters, so this one allocation
        // is enough.
        m_event.parameters.reserve(8);
    }
    // Clips to the limit in ZelEvents::clip; use full where a value must arrive whole.
    Build &text(QString key, const QString &value)
    {
        return add(std::move(key), ZelEvents::clip(value));
    }
    Build &full(QString key, const QString &value) { return add(std::move(key), value); }
    // An absent value adds no key at all, which keeps "not known" apart from an empty text.
    // Returning *this lets the chain continue either way.
    Build &text(QString key, const OptText &value)
    {
        return value ? text(std::move(key), *value) : *this;
    }
    Build &full(QString key, const OptText &value)
    {
        return value ? full(std::move(key), *value) : *this;
    }
    Build &number(QString key, qint64 value) { return add(std::move(key), value); }
    // Stores a real boolean, while yesNo, onOff and okFailed below store words. Switching an event
    // between them changes the type of its value for whoever reads it.
    Build &flag(QString key, bool value) { return add(std::move(key), value); }
    Build &yesNo(QString key, bool value)
    {
        return add(std::move(key), value ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    Build &onOff(QString key, bool value)
    {
        return add(std::move(key), value ? QStringLiteral("on") : QStringLiteral("off"));
    }
    Build &okFailed(QString key, bool value)
    {
        return add(std::move(key), value ? QStringLiteral("ok") : QStringLiteral("failed"));
    }
    // Meant for bucket results: taken by value so that the fresh string can be moved in, and not
    // clipped.
    Build &label(QString key, QString value) { return add(std::move(key), std::move(value)); }
    // Lets a factory return the chain directly as a ZelEvent. The event is moved out, so a builder
    // can be converted once and must not be used afterwards.
    operator ZelEvent() { return std::move(m_event); }

private:
    Build &add(QString key, ZelEventValue value)
    {
        // Keys are not checked for duplicates: a key added twice would appear twice, and
        // ZelEvent::value would find only the first.
        m_event.parameters.append({std::move(key), std::move(value)});
        return *this;
    }
    ZelEvent m_event;
};

ZelEvent constant(const char *name)
{
    // The name is read as Latin-1, which is enough for the plain ASCII names used below.
    return ZelEvent{QString::fromLatin1(name), {}};
}

} // namespace

// --- server calls and session ---

ZelEvent ZelEvents::apiRestFallback(const QString &method, const QString &host)
{
    // Both texts are clipped, so an unusually long method or host name arrives shortened to at
    // most 100 units.
    return Build(QStringLiteral("api_rest_fallback"))
        .text(QStringLiteral("method"), method)
        .text(QStringLiteral("host"), host);
}

ZelEvent ZelEvents::apiServerUnsupported(const QString &method, const QString &host)
{
    return Build(QStringLiteral("api_server_unsupported"))
        .text(QStringLiteral("method"), method)
        .text(QStringLiteral("host"), host);
}

ZelEvent ZelEvents::apiNetworkError(const QString &method)
{
    return Build(QStringLiteral("api_network_error")).text(QStringLiteral("method"), method);
}

ZelEvent ZelEvents::apiTimeout(const QString &method)
{
    return Build(QStringLiteral("api_timeout")).text(QStringLiteral("method"), method);
}

ZelEvent ZelEvents::sessionExpired(const QString &method, const QString &scope,
                                   std::optional<bool> redirected)
{
    // A named builder is needed because one parameter is conditional. redirected has three states:
    // true, false and, when the key is missing, unknown.
    Build b(QStringLiteral("session_expired"));
    b.text(QStringLiteral("method"), method).full(QStringLiteral("scope"), scope);
    if (redirected)
        b.flag(QStringLiteral("redirected"), *redirected);
    return b;
}

ZelEvent ZelEvents::sessionRestore(const QString &result, OptInt durationMs, const OptText &reason)
{
    // The builder has no overload for an optional number, so the duration is tested by hand, while
    // an absent reason is skipped inside full. A duration of 0 counts as present and is sent.
    Build b(QStringLiteral("session_restore"));
    b.full(QStringLiteral("result"), result);
    if (durationMs)
        b.number(QStringLiteral("duration_ms"), *durationMs);
    b.full(QStringLiteral("reason"), reason);
    return b;
}

ZelEvent ZelEvents::login(const QString &method)
{
    return Build(QStringLiteral("login")).text(QStringLiteral("method"), method);
}

ZelEvent ZelEvents::loginFailed(const QString &stage, const QString &reason)
{
    // Stage and reason go through full, so a reason longer than 100 units is not cut.
    return Build(QStringLiteral("login_failed"))
        .full(QStringLiteral("stage"), stage)
        .full(QStringLiteral("reason"), reason);
}

ZelEvent ZelEvents::workspaceOpen(const QString &result, const OptText &reason,
                                  const QString &realtime, qint64 durationMs)
{
    // The duration is sent twice: exact for calculations and as a label for grouping. 2500 ms
    // gives 2500 and "1000-3000".
    return Build(QStringLiteral("workspace_open"))
        .text(QStringLiteral("result"), result)
        .text(QStringLiteral("reason"), reason)
        .text(QStringLiteral("realtime"), realtime)
        .number(QStringLiteral("duration_ms"), durationMs)
        .label(QStringLiteral("duration_bucket"), durationBucket(durationMs));
}

ZelEvent ZelEvents::actorOpen(const QString &source, const QString &route, const QString &result,
                              const OptText &reason, qint64 durationMs, bool wsSwitched)
{
    // An absent reason simply drops out of the sequence; the parameters around it keep their
    // relative order.
    return Build(QStringLiteral("actor_open"))
        .text(QStringLiteral("source"), source)
        .text(QStringLiteral("route"), route)
        .text(QStringLiteral("result"), result)
        .text(QStringLiteral("reason"), reason)
        .number(QStringLiteral("duration_ms"), durationMs)
        .label(QStringLiteral("duration_bucket"), durationBucket(durationMs))
        .yesNo(QStringLiteral("ws_switched"), wsSwitched);
}

ZelEvent ZelEvents::realtimeSocket(const QString &state, qint64 attempts, OptInt downMs,
                                   const OptText &reason)
{
    Build b(QStringLiteral("realtime_socket"));
    b.text(QStringLiteral("state"), state).number(QStringLiteral("attempts"), attempts);
    // Both down keys appear together or not at all. 12000 ms adds 12000 and "10000-30000"; a value
    // of 0 is present and adds 0 and "0-200".
    if (downMs) {
        b.number(QStringLiteral("down_ms"), *downMs)
            .label(QStringLiteral("down_bucket"), durationBucket(*downMs));
    }
    b.text(QStringLiteral("reason"), reason);
    return b;
}

ZelEvent ZelEvents::pushTokenRegistered(qint64 sessions, qint64 ok, qint64 dropped, qint64 failed)
{
    // The four counts are sent as exact numbers without buckets, and nothing here checks that they
    // add up.
    return Build(QStringLiteral("push_token_registered"))
        .number(QStringLiteral("sessions"), sessions)
        .number(QStringLiteral("ok"), ok)
        .number(QStringLiteral("dropped"), dropped)
        .number(QStringLiteral("failed"), failed);
}

ZelEvent ZelEvents::modelTypeMismatch(const QString &model, const QString &field,
                                      const QString &actualType)
{
    // Carries the names of the model, the field and the type that was found, but has no parameter
    // for the value itself. It is built from the type mismatch reporter installed in the analytics
    // service.
    return Build(QStringLiteral("model_type_mismatch"))
        .text(QStringLiteral("model"), model)
        .text(QStringLiteral("field"), field)
        .text(QStringLiteral("actual_type"), actualType);
}

ZelEvent ZelEvents::urlLaunchFailed(const QString &scheme, const QString &surface,
                                    const QString &result)
{
    // Takes only the scheme of the link, so the full target has no parameter of its own.
    return Build(QStringLiteral("url_launch_failed"))
        .text(QStringLiteral("scheme"), scheme)
        .text(QStringLiteral("surface"), surface)
        .text(QStringLiteral("result"), result);
}

// --- application screens ---

ZelEvent ZelEvents::uiControl(const QString &screen, const QString &control, const OptText &state)
{
    // Controls without a state pass nullopt, and the event then has two parameters instead of
    // three.
    return Build(QStringLiteral("ui_control"))
        .text(QStringLiteral("screen"), screen)
        .text(QStringLiteral("control"), control)
        .text(QStringLiteral("state"), state);
}

ZelEvent ZelEvents::uiErrorState(const QString &surface, const QString &action)
{
    return Build(QStringLiteral("ui_error_state"))
        .text(QStringLiteral("surface"), surface)
        .text(QStringLiteral("action"), action);
}

ZelEvent ZelEvents::screenTabSelected(const QString &screen, const QString &tab)
{
    return Build(QStringLiteral("screen_tab_selected"))
        .text(QStringLiteral("screen"), screen)
        .text(QStringLiteral("tab"), tab);
}

ZelEvent ZelEvents::homeTabSelected(const QString &tab)
{
    return Build(QStringLiteral("home_tab_selected")).text(QStringLiteral("tab"), tab);
}

ZelEvent ZelEvents::homeFilterSelected(const QString &list, const QString &filter)
{
    return Build(QStringLiteral("home_filter_selected"))
        .text(QStringLiteral("list"), list)
        .text(QStringLiteral("filter"), filter);
}

ZelEvent ZelEvents::homeComposeTapped(const QString &list)
{
    return Build(QStringLiteral("home_compose_tapped")).text(QStringLiteral("list"), list);
}

ZelEvent ZelEvents::homeSidebarToggled(bool collapsed)
{
    // Sent as a real boolean, in contrast to workspace_selected below, where the same kind of
    // value is the word yes or no.
    return Build(QStringLiteral("home_sidebar_toggled"))
        .flag(QStringLiteral("collapsed"), collapsed);
}

ZelEvent ZelEvents::workspaceSelected(bool changed)
{
    return Build(QStringLiteral("workspace_selected")).yesNo(QStringLiteral("changed"), changed);
}

ZelEvent ZelEvents::workspaceSidebarSelected(qint64 position, const QString &source)
{
    // Only the label is sent, not the exact position: 2 stays "2" and 7 becomes "4-9".
    return Build(QStringLiteral("workspace_sidebar_selected"))
        .label(QStringLiteral("position_bucket"), workspacePositionBucket(position))
        .text(QStringLiteral("source"), source);
}

ZelEvent ZelEvents::searchOpened(const QString &from)
{
    return Build(QStringLiteral("search_opened")).text(QStringLiteral("from"), from);
}

ZelEvent ZelEvents::searchScopeChanged(const QString &scope)
{
    return Build(QStringLiteral("search_scope_changed")).text(QStringLiteral("scope"), scope);
}

ZelEvent ZelEvents::searchPerformed(const QString &scope, qint64 queryLength, qint64 results)
{
    // The query text is not a parameter; only its length is, as a label. A query of 7 characters
    // gives "6-10" and 12 results give "6-20". The result edges start at 0, so a search that found
    // nothing gets its own label "0".
    return Build(QStringLiteral("search_performed"))
        .text(QStringLiteral("scope"), scope)
        .label(QStringLiteral("query_len_bucket"), searchBucket(queryLength, {1, 2, 5, 10}))
        .label(QStringLiteral("results_bucket"), searchBucket(results, {0, 5, 20, 50}));
}

ZelEvent ZelEvents::searchResultOpened(const QString &type, qint64 position)
{
    // The first three positions keep labels of their own, then ranges follow: 3 gives "3", 4 gives
    // "4-5", 11 gives "11+". The first edge is 1, so position 0 would be labelled "1" as well;
    // positions are best counted from 1.
    return Build(QStringLiteral("search_result_opened"))
        .text(QStringLiteral("type"), type)
        .label(QStringLiteral("position_bucket"), searchBucket(position, {1, 2, 3, 5, 10}));
}

ZelEvent ZelEvents::notifCenterOpened(qint64 unread)
{
    // The exact count is left out: 42 unread items are reported as "10-99".
    return Build(QStringLiteral("notif_center_opened"))
        .label(QStringLiteral("unread_bucket"), unreadBucket(unread));
}

ZelEvent ZelEvents::notifItemOpened(const QString &type)
{
    return Build(QStringLiteral("notif_item_opened")).text(QStringLiteral("type"), type);
}

ZelEvent ZelEvents::notifSettingChanged(const QString &type, bool enabled, const OptText &duration)
{
    // Without a duration the key is missing, so an event with only type and enabled is valid.
    return Build(QStringLiteral("notif_setting_changed"))
        .text(QStringLiteral("type"), type)
        .onOff(QStringLiteral("enabled"), enabled)
        .text(QStringLiteral("duration"), duration);
}

ZelEvent ZelEvents::settingChanged(const QString &setting, const QString &value)
{
    return Build(QStringLiteral("setting_changed"))
        .text(QStringLiteral("setting"), setting)
        .text(QStringLiteral("value"), value);
}

ZelEvent ZelEvents::logoutConfirm(const QString &step)
{
    return Build(QStringLiteral("logout_confirm")).text(QStringLiteral("step"), step);
}

ZelEvent ZelEvents::listSwipeAction(const QString &list, const QString &action,
                                    const QString &trigger, bool ok)
{
    // The bool becomes the word ok or failed under the key result, the same wording
    // attachment_upload uses.
    return Build(QStringLiteral("list_swipe_action"))
        .text(QStringLiteral("list"), list)
        .text(QStringLiteral("action"), action)
        .text(QStringLiteral("trigger"), trigger)
        .okFailed(QStringLiteral("result"), ok);
}

ZelEvent ZelEvents::eventReaction(const QString &type, const QString &outcome)
{
    return Build(QStringLiteral("event_reaction"))
        .text(QStringLiteral("type"), type)
        .text(QStringLiteral("outcome"), outcome);
}

ZelEvent ZelEvents::whatsNewShown(const QString &trigger)
{
    // The version is a literal in this line, so it has to be edited by hand when the announced
    // version changes.
    return Build(QStringLiteral("whats_new_shown"))
        .text(QStringLiteral("version"), QStringLiteral("1.0.49"))
        .text(QStringLiteral("trigger"), trigger);
}

ZelEvent ZelEvents::whatsNewPage(qint64 index)
{
    return Build(QStringLiteral("whats_new_page")).number(QStringLiteral("index"), index);
}

ZelEvent ZelEvents::whatsNewClosed(const QString &action, qint64 pagesSeen)
{
    return Build(QStringLiteral("whats_new_closed"))
        .text(QStringLiteral("action"), action)
        .number(QStringLiteral("pages_seen"), pagesSeen);
}

ZelEvent ZelEvents::reviewRequested(qint64 goodCalls, qint64 installDays, bool available)
{
    // Good calls are sent exactly, while the install age is reduced to a label: 20 days gives
    // "14-29".
    return Build(QStringLiteral("review_requested"))
        .number(QStringLiteral("good_calls"), goodCalls)
        .label(QStringLiteral("install_days_bucket"), installAgeBucket(installDays))
        .flag(QStringLiteral("available"), available);
}

// --- chat, attachments and AI ---

ZelEvent ZelEvents::chatMessageSent(OptInt durationMs, bool reply, qint64 files, qint64 length)
{
    Build b(QStringLiteral("chat_message_sent"));
    // Without a measured duration neither the number nor its bucket is added, so the event starts
    // with reply.
    if (durationMs) {
        b.number(QStringLiteral("duration_ms"), *durationMs)
            .label(QStringLiteral("duration_bucket"), durationBucket(*durationMs));
    }
    // The message itself is not passed in, only its measures: 3 files give "2+" and 150 characters
    // give "100-500".
    b.yesNo(QStringLiteral("reply"), reply)
        .label(QStringLiteral("files_bucket"), messageFilesBucket(files))
        .label(QStringLiteral("length_bucket"), messageLengthBucket(length));
    return b;
}

ZelEvent ZelEvents::chatSendFailed(const QString &reason, const OptText &stage, qint64 durationMs,
                                   bool edit, bool retry)
{
    // The reason is passed in full while the optional stage is clipped. The duration has no bucket
    // here, unlike in chat_message_sent.
    return Build(QStringLiteral("chat_send_failed"))
        .full(QStringLiteral("reason"), reason)
        .text(QStringLiteral("stage"), stage)
        .number(QStringLiteral("duration_ms"), durationMs)
        .yesNo(QStringLiteral("edit"), edit)
        .yesNo(QStringLiteral("retry"), retry);
}

ZelEvent ZelEvents::attachmentUpload(const QString &surface, bool ok, const OptText &reason,
                                     qint64 files, qint64 durationMs)
{
    // Shares the key files_bucket with chat_message_sent but uses another table: 4 files are "2-5"
    // here and "2+" there, so the two events cannot be compared by that label.
    return Build(QStringLiteral("attachment_upload"))
        .text(QStringLiteral("surface"), surface)
        .okFailed(QStringLiteral("result"), ok)
        .text(QStringLiteral("reason"), reason)
        .label(QStringLiteral("files_bucket"), uploadFilesBucket(files))
        .number(QStringLiteral("duration_ms"), durationMs)
        .label(QStringLiteral("duration_bucket"), durationBucket(durationMs));
}

ZelEvent ZelEvents::aiPromptSent(const QString &surface, qint64 chars)
{
    // Reports the length of the prompt as a label and has no parameter for its text: 49 gives
    // "<50" and 50 gives "50-200".
    return Build(QStringLiteral("ai_prompt_sent"))
        .full(QStringLiteral("surface"), surface)
        .label(QStringLiteral("chars_bucket"), promptLengthBucket(chars));
}

ZelEvent ZelEvents::aiStop(const QString &result)
{
    return Build(QStringLiteral("ai_stop")).text(QStringLiteral("result"), result);
}

ZelEvent ZelEvents::aiAskToggled(bool on)
{
    return Build(QStringLiteral("ai_ask_toggled")).flag(QStringLiteral("on"), on);
}

ZelEvent ZelEvents::aiConversationOpened(const QString &how)
{
    return Build(QStringLiteral("ai_conversation_opened")).text(QStringLiteral("how"), how);
}

ZelEvent ZelEvents::aiAnswerAction(const QString &action)
{
    return Build(QStringLiteral("ai_answer_action")).text(QStringLiteral("action"), action);
}

// --- calls and meetings ---

ZelEvent ZelEvents::callSessionStarted(const QString &kind)
{
    return Build(QStringLiteral("call_session_started")).text(QStringLiteral("kind"), kind);
}

ZelEvent ZelEvents::callJoined(qint64 joinMs, const QString &kind)
{
    // The bucket is computed from the same milliseconds as the exact value, so the two always
    // agree: 800 gives "500-1000".
    return Build(QStringLiteral("call_joined"))
        .number(QStringLiteral("join_ms"), joinMs)
        .label(QStringLiteral("join_bucket"), durationBucket(joinMs))
        .text(QStringLiteral("kind"), kind);
}

ZelEvent ZelEvents::callConnectionState(const QString &state, const OptText &reason,
                                        qint64 reconnectCount)
{
    // reconnect_count is also a key of call_ended, with the same exact number format, so keep the
    // two spelled alike.
    return Build(QStringLiteral("call_connection_state"))
        .text(QStringLiteral("state"), state)
        .text(QStringLiteral("reason"), reason)
        .number(QStringLiteral("reconnect_count"), reconnectCount);
}

ZelEvent ZelEvents::callReconnectTailLate(qint64 totalMs, qint64 lateMs)
{
    // Both values stay in exact milliseconds; no label is derived from either.
    return Build(QStringLiteral("call_reconnect_tail_late"))
        .number(QStringLiteral("total_ms"), totalMs)
        .number(QStringLiteral("late_ms"), lateMs);
}

ZelEvent ZelEvents::callEnded(qint64 durationMs, qint64 reconnectCount, qint64 publishFailures,
                              bool micEverEnabled, bool joined, const QString &reason)
{
    // Integer division drops the started second: 59999 ms becomes 59. The bucket is taken from
    // this result and not from the milliseconds, so the label "30-60s" matches the number sent
    // beside it.
    const qint64 seconds = durationMs / 1000;
    return Build(QStringLiteral("call_ended"))
        .number(QStringLiteral("duration_sec"), seconds)
        .label(QStringLiteral("duration_bucket"), callLengthBucket(seconds))
        .number(QStringLiteral("reconnect_count"), reconnectCount)
        .number(QStringLiteral("publish_failures"), publishFailures)
        .yesNo(QStringLiteral("mic_ever_enabled"), micEverEnabled)
        .yesNo(QStringLiteral("joined"), joined)
        .text(QStringLiteral("reason"), reason);
}

ZelEvent ZelEvents::callPlatformEvent(const QString &event)
{
    // The platform is a fixed word here, whereas call_device_changed asks platformWord().
    return Build(QStringLiteral("call_platform_event"))
        .text(QStringLiteral("platform"), QStringLiteral("desktop"))
        .text(QStringLiteral("event"), event);
}

ZelEvent ZelEvents::micToggleRequested(bool target, const QString &origin)
{
    // The requested, attempt and result events for the microphone share the keys target and origin
    // with the same formats, so that they can be compared; change them together.
    return Build(QStringLiteral("mic_toggle_requested"))
        .onOff(QStringLiteral("target"), target)
        .text(QStringLiteral("origin"), origin);
}

ZelEvent ZelEvents::micToggleAttempt(bool target, const QString &origin, qint64 attempt)
{
    // The attempt number is passed on as given; whether counting starts at 0 or 1 is up to the
    // caller.
    return Build(QStringLiteral("mic_toggle_attempt"))
        .onOff(QStringLiteral("target"), target)
        .text(QStringLiteral("origin"), origin)
        .number(QStringLiteral("attempt"), attempt);
}

ZelEvent ZelEvents::micToggleResult(bool target, const QString &origin, const QString &result,
                                    qint64 attempts, qint64 durationMs, const OptText &failureStage,
                                    const OptText &errorCode)
{
    // Only the bucket of the duration is sent, without the exact milliseconds. Failure stage and
    // error code are optional, so a successful toggle can leave both keys out.
    return Build(QStringLiteral("mic_toggle_result"))
        .onOff(QStringLiteral("target"), target)
        .text(QStringLiteral("origin"), origin)
        .text(QStringLiteral("result"), result)
        .number(QStringLiteral("attempts"), attempts)
        .label(QStringLiteral("duration_bucket"), durationBucket(durationMs))
        .text(QStringLiteral("failure_stage"), failureStage)
        .text(QStringLiteral("error_code"), errorCode);
}

ZelEvent ZelEvents::micState(bool on)
{
    return Build(QStringLiteral("mic_state")).onOff(QStringLiteral("state"), on);
}

ZelEvent ZelEvents::micRequestAfterEnd(bool target, const QString &origin, const QString &callId)
{
    Build b(QStringLiteral("mic_request_after_end"));
    b.onOff(QStringLiteral("target"), target).text(QStringLiteral("origin"), origin);
    // The id is a plain string, not an optional, so an empty one has to be tested here; otherwise
    // text would add the key with an empty value.
    if (!callId.isEmpty())
        b.text(QStringLiteral("call_id"), callId);
    return b;
}

ZelEvent ZelEvents::micPublishBlocked(const QString &permission)
{
    return Build(QStringLiteral("mic_publish_blocked"))
        .text(QStringLiteral("permission"), permission);
}

ZelEvent ZelEvents::silentMicDetected(const QString &reason, qint64 stagnantSamples)
{
    // The sample count goes out as an exact number, so its meaning depends on how often the caller
    // takes samples.
    return Build(QStringLiteral("silent_mic_detected"))
        .text(QStringLiteral("reason"), reason)
        .number(QStringLiteral("stagnant_samples"), stagnantSamples);
}

ZelEvent ZelEvents::callSignalDecodeFailed(const QString &code)
{
    return Build(QStringLiteral("call_signal_decode_failed")).text(QStringLiteral("code"), code);
}

ZelEvent ZelEvents::thermalCallMitigation(const QString &level, qint64 videos)
{
    // level is passed unclipped, unlike most texts of the call events.
    return Build(QStringLiteral("thermal_call_mitigation"))
        .full(QStringLiteral("level"), level)
        .number(QStringLiteral("videos"), videos);
}

ZelEvent ZelEvents::callDeviceChanged(const QString &kind, bool ok)
{
    // platformWord() is also the source of the surface property registered at start-up, so the two
    // values use the same vocabulary.
    return Build(QStringLiteral("call_device_changed"))
        .text(QStringLiteral("kind"), kind)
        .okFailed(QStringLiteral("result"), ok)
        .text(QStringLiteral("platform"), platformWord());
}

ZelEvent ZelEvents::callDeviceLost(const QString &kind)
{
    return Build(QStringLiteral("call_device_lost")).text(QStringLiteral("kind"), kind);
}

ZelEvent ZelEvents::callDevicePickerOpened(const QString &surface)
{
    return Build(QStringLiteral("call_device_picker_opened"))
        .text(QStringLiteral("surface"), surface);
}

ZelEvent ZelEvents::callEndPopSkipped(const QString &stage)
{
    return Build(QStringLiteral("call_end_pop_skipped")).text(QStringLiteral("stage"), stage);
}

ZelEvent ZelEvents::callCommentShown(bool mention)
{
    return Build(QStringLiteral("call_comment_shown")).yesNo(QStringLiteral("mention"), mention);
}

ZelEvent ZelEvents::callCommentAction(const QString &action)
{
    return Build(QStringLiteral("call_comment_action")).text(QStringLiteral("action"), action);
}

ZelEvent ZelEvents::callChatOpened(const QString &surface)
{
    return Build(QStringLiteral("call_chat_opened")).text(QStringLiteral("surface"), surface);
}

ZelEvent ZelEvents::callParticipantInfoOpened(bool local)
{
    // A real boolean, unlike the yes or no of call_comment_shown.
    return Build(QStringLiteral("call_participant_info_opened"))
        .flag(QStringLiteral("local"), local);
}

ZelEvent ZelEvents::transcriptOpened(const QString &surface)
{
    return Build(QStringLiteral("transcript_opened")).text(QStringLiteral("surface"), surface);
}

ZelEvent ZelEvents::transcriptAction(const QString &action)
{
    return Build(QStringLiteral("transcript_action")).text(QStringLiteral("action"), action);
}

ZelEvent ZelEvents::transcriptSearch(qint64 results)
{
    // Only the label for the number of hits is sent, not the searched words: 0 gives "0" and 4
    // gives "2-5".
    return Build(QStringLiteral("transcript_search"))
        .label(QStringLiteral("results_bucket"), transcriptResultsBucket(results));
}

ZelEvent ZelEvents::captionLatency(qint64 ms, bool live)
{
    // The latency is sent in exact milliseconds with no bucket, so grouping is left to the reader
    // of the data.
    return Build(QStringLiteral("caption_latency"))
        .number(QStringLiteral("ms"), ms)
        .yesNo(QStringLiteral("live"), live);
}

ZelEvent ZelEvents::captionsToggled(bool on)
{
    // via is fixed, so a second way to toggle captions would need a parameter here to be told
    // apart.
    return Build(QStringLiteral("captions_toggled"))
        .onOff(QStringLiteral("state"), on)
        .text(QStringLiteral("via"), QStringLiteral("cc_button"));
}

ZelEvent ZelEvents::captionSettingChanged(const QString &setting, const QString &value)
{
    return Build(QStringLiteral("caption_setting_changed"))
        .text(QStringLiteral("setting"), setting)
        .text(QStringLiteral("value"), value);
}

// --- performance ---

ZelEvent ZelEvents::perfFirstFrame(qint64 durationMs)
{
    // Uses the render table instead of durationBucket: 150 ms is "100-200" here but would be
    // "0-200" there. The key duration_bucket is the same, so compare labels only between events
    // that use the same table.
    return Build(QStringLiteral("perf_first_frame"))
        .label(QStringLiteral("duration_bucket"), renderTimeBucket(durationMs))
        .number(QStringLiteral("duration_ms"), durationMs);
}

ZelEvent ZelEvents::perfScreenOpen(const QString &screen, qint64 durationMs)
{
    // Same table and order as perf_first_frame, with the screen name in front.
    return Build(QStringLiteral("perf_screen_open"))
        .text(QStringLiteral("screen"), screen)
        .label(QStringLiteral("duration_bucket"), renderTimeBucket(durationMs))
        .number(QStringLiteral("duration_ms"), durationMs);
}

ZelEvent ZelEvents::perfFrames(const QString &screen, qint64 frames, qint64 slow, qint64 frozen,
                               qint64 worstMs, const QString &glass)
{
    // Multiplying before dividing keeps the integer result useful: 7 slow of 120 frames is 700 /
    // 120 = 5, labelled "5-10", while 7 / 120 first would give 0. With no frames the share is set
    // to 0, which avoids a division by zero.
    const qint64 slowPercent = frames > 0 ? slow * 100 / frames : 0;
    // Frames and slow frames are sent exactly besides their labels; the frozen count and the worst
    // time are sent as labels only. Although the key is just frozen, its value is a text such as
    // "2+".
    return Build(QStringLiteral("perf_frames"))
        .text(QStringLiteral("screen"), screen)
        .label(QStringLiteral("frames_bucket"), sampleFramesBucket(frames))
        .label(QStringLiteral("slow_pct_bucket"), slowShareBucket(slowPercent))
        .label(QStringLiteral("frozen"), frozenFramesBucket(frozen))
        .label(QStringLiteral("worst_bucket"), renderTimeBucket(worstMs))
        .number(QStringLiteral("frames"), frames)
        .number(QStringLiteral("slow"), slow)
        .text(QStringLiteral("glass"), glass);
}

// These shared constants are set up at run time when this unit's static objects are initialised,
// so static initialisers in other units must not rely on them. track and logEvent take their event
// by value and therefore move from a copy, leaving the constant intact. To add parameters, use
// withParameters, which also works on a copy.
const ZelEvent ZelEvents::loginStarted = constant("login_started");
const ZelEvent ZelEvents::logout = constant("logout");
const ZelEvent ZelEvents::workspaceSwitcherOpened = constant("workspace_switcher_opened");
const ZelEvent ZelEvents::notifClearAll = constant("notif_clear_all");
const ZelEvent ZelEvents::notifMarkAllRead = constant("notif_mark_all_read");
const ZelEvent ZelEvents::aiRefresh = constant("ai_refresh");
const ZelEvent ZelEvents::aiReplyStalled = constant("ai_reply_stalled");
// Passed to track by the API report handler when a call has been created.
const ZelEvent ZelEvents::callCreated = constant("call_created");
const ZelEvent ZelEvents::callCommentsMuted = constant("call_comments_muted");

} // namespace zel
