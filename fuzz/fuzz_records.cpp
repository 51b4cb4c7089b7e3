// Every record the client reads from the server: the first byte picks the
// record, the rest is the JSON text of a reply part. A record is read as the
// client reads it (only its own type error may end the read), written back
// where it has a wire form, and that form read again.
#include "api/api_failure.h"
#include "api/rpc/api_config.h"
#include "api/rpc/rpc_access_rule.h"
#include "api/rpc/rpc_actor.h"
#include "api/rpc/rpc_attachment.h"
#include "api/rpc/rpc_auth.h"
#include "api/rpc/rpc_meet.h"
#include "api/rpc/rpc_pages.h"
#include "api/rpc/rpc_reaction.h"
#include "core/ai/ai_reply.h"
#include "fuzz_support.h"
#include "models/access_user.h"
#include "models/actor_parts.h"
#include "models/attachment.h"
#include "models/event_msg.h"
#include "models/participant_metadata.h"
#include "models/zel_actor.h"
#include "models/zel_actor_ref.h"
#include "models/zel_app_settings.h"
#include "models/zel_form.h"
#include "models/zel_invite.h"
#include "models/zel_link.h"
#include "models/zel_notification.h"
#include "models/zel_notification_entry.h"
#include "models/zel_notification_settings.h"
#include "models/zel_reaction.h"
#include "models/zel_selected_workspace.h"
#include "models/zel_transcription.h"
#include "models/zel_user.h"
#include "models/zel_workspace.h"
#include "utils/bounded_json.h"

#include <functional>
#include <vector>

using namespace zel;

namespace {

// Fixed context for the readers that take a site or an account id besides the JSON, so a result
// depends on the input bytes alone.
const QString kSite = QStringLiteral("https://fuzz.zelvaro.invalid");
const QString kAccId = QStringLiteral("ws-fuzz");

// Reads a record, writes it back and reads that again.
template <class T> void roundTrip(const Json &json)
{
    // A type error thrown by this first read passes through to the entry point and ends the input
    // there. The dump uses the replace handler because the default strict one throws on invalid
    // UTF-8, which would look like a failure of the record.
    const Json written = T::fromJson(json).toJson();
    (void)written.dump(-1, ' ', false, Json::error_handler_t::replace);
    (void)T::fromJson(written);
}

// For types that are not written back here; T needs only a static fromJson taking the JSON alone.
// Readers with further arguments get a lambda in the table instead.
template <class T> void readOnly(const Json &json)
{
    (void)T::fromJson(json);
}

const std::vector<std::function<void(const Json &)>> &readers()
{
    // Built once, on the first call. The position of an entry is what the first input byte
    // selects, so inserting, removing or reordering entries makes saved inputs reach other
    // records; even appending one changes the modulus.
    static const std::vector<std::function<void(const Json &)>> table{
        roundTrip<ZelUser>,
        roundTrip<ZelUserLogin>,
        roundTrip<AccessUserPrivs>,
        readOnly<AccessUser>,
        roundTrip<ZelInvite>,
        readOnly<ZelLink>,
        readOnly<ZelEdgeType>,
        readOnly<ZelNotification>,
        readOnly<ZelNotifySettings>,
        readOnly<SystemForm>,
        // A reaction, and the AI turn its tree information may carry.
        [](const Json &json) {
            (void)ZelReaction::fromJson(json);
            // The reply is optional, and its deadline is computed only when the reaction carries
            // one.
            if (const auto reply = AiReply::fromReactionJson(json))
                (void)reply->deadlineIn();
        },
        readOnly<ReadReaction>,
        readOnly<AiTaskState>,
        [](const Json &json) {
            // Spelled out rather than using roundTrip, because fromJson gives a result that may be
            // empty and has to be tested before toJson.
            if (const auto settings = ZelAppSettings::fromJson(json))
                (void)ZelAppSettings::fromJson(settings->toJson());
        },
        readOnly<ZelActorRef>,
        readOnly<ZelForm>,
        [](const Json &json) { (void)ZelFormField::fromJson(json); },
        readOnly<ZelTranscription>,
        readOnly<ZelStoredMute>,
        // Notification settings, and the mute each kind is under now.
        [](const Json &json) {
            // The time is taken once, so all kinds are judged against the same instant.
            const ZelNotificationSettings settings = ZelNotificationSettings::fromJson(json);
            const QDateTime now = QDateTime::currentDateTime();
            for (NotificationKind kind : allNotificationKinds())
                (void)settings.muteOf(kind, now);
        },
        [](const Json &json) { (void)ZelNotificationEntry::fromJson(json, kAccId); },
        [](const Json &json) { (void)ZelNotificationPage::fromJson(json, kAccId); },
        readOnly<ZelNotificationUnread>,
        readOnly<ZelNotificationCounts>,
        [](const Json &json) {
            // The account id is passed as a JSON string here, not as a QString. Both the actor and
            // its data may be absent, so each is tested before the data is dumped.
            const auto actor = ZelActor::fromJson(json, Json(kAccId.toStdString()));
            if (actor && actor->data)
                (void)actor->data->dump(-1, ' ', false, Json::error_handler_t::replace);
        },
        readOnly<Attachment>,
        readOnly<ReactionsStats>,
        readOnly<ExecutionState>,
        // An actor's mute, and whether it holds now.
        [](const Json &json) {
            // The settings are read again after the round trip because roundTrip keeps no result
            // to ask isMuted() of.
            roundTrip<ZelNotifSettings>(json);
            (void)ZelNotifSettings::fromJson(json).isMuted();
        },
        roundTrip<ParticipantMetadataReactionItem>,
        roundTrip<ParticipantMetadataReactions>,
        roundTrip<ParticipantMetadata>,
        [](const Json &json) { (void)EventMsg::fromWsJson(json); },
        [](const Json &json) { (void)ZelWorkspace::fromJson(json, kSite); },
        [](const Json &json) { (void)parseWorkspaceGroupIds(json); },
        readOnly<ApiConfig>,
        readOnly<RpcAccessRuleList>,
        readOnly<RpcInviteList>,
        [](const Json &json) { (void)RpcActorFilterList::fromJson(json, kAccId); },
        readOnly<RpcAttachmentList>,
        [](const Json &json) { (void)RpcAuthMe::fromJson(json, kSite); },
        readOnly<RpcMeetTokenCreate>,
        readOnly<RpcUserList>,
        readOnly<RpcMeetTranscriptionList>,
        readOnly<RpcPagesRes>,
        readOnly<RpcPageConfig>,
        [](const Json &json) { (void)SmartFormScript::fromJson(json, kAccId); },
        readOnly<RpcReactionList>,
    };
    // The reference stays valid for the whole process, since the table is a function-local static.
    return table;
}

} // namespace

// libFuzzer calls this once before the first input, so the application object is set up ahead of
// any reader.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The selector byte must exist: without this check data[0] would read past an empty input, and
    // size - 1 would wrap around to a huge length.
    if (size < 1)
        return 0;
    const auto &table = readers();
    // The modulo lets any byte pick an entry. With the 48 entries above, byte 58 gives 58 % 48 =
    // 10, the reaction reader, and byte 97 gives 1, ZelUserLogin.
    const auto &read = table[data[0] % table.size()];
    // The selector is left out of the text. Input that does not parse within the bounds comes back
    // discarded and is dropped before any reader sees it.
    const Json json = parseJsonBounded(zelfuzz::textOf(data + 1, size - 1));
    if (json.is_discarded())
        return 0;
    // These two exception types count as a record refusing its input. Anything else a reader
    // throws leaves this function and is reported by the fuzzer as a crash, so widening the catch
    // would hide findings.
    try {
        read(json);
    } catch (const ModelTypeError &) {
    } catch (const ApiFailure &) {
    }
    return 0;
}
