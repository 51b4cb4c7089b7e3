/*
 * Runs two server calls in sequence, storing the file and then linking its id to the actor, and
 * times them together for one analytics event. Failures derived from std::exception become an
 * empty result, so callers test the value instead of catching.
 */
#include "screens/attachments/upload_and_attach.h"

#include "api/api_failure.h"
#include "api/rpc/zel_api.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "utils/logger.h"

#include <QElapsedTimer>

namespace zel {

QCoro::Task<std::optional<Attachment>> uploadAndAttach(QString workspaceId, QString actorId,
                                                       QString filePath)
{
    const QString surface = QStringLiteral("attachments");
    QElapsedTimer stopwatch;
    stopwatch.start();
    QString stage = QStringLiteral("upload");
    QString reason;
    try {
        auto upload = zelApi().upload.uploadFile(workspaceId, filePath);
        Attachment stored = co_await std::move(upload);
        // Moved on between the two calls, so a later failure is reported as "attach:" plus its
        // reason and not as an upload error.
        stage = QStringLiteral("attach");
        auto attach = zelApi().attachment.attach(workspaceId, actorId, {stored.id});
        co_await std::move(attach);
        ZelAnalytics::instance().track(
            ZelEvents::attachmentUpload(surface, true, std::nullopt, 1, stopwatch.elapsed()));
        co_return stored;
    } catch (const ApiFailure &failure) {
        reason = stage + u':' + failure.reason();
    } catch (const std::exception &error) {
        Logger::named(QStringLiteral("Attachments"))
            .warning(QStringLiteral("Upload failed"), QString::fromUtf8(error.what()));
        reason = stage + QStringLiteral(":client");
    }
    ZelAnalytics::instance().track(
        ZelEvents::attachmentUpload(surface, false, reason, 1, stopwatch.elapsed()));
    co_return std::nullopt;
}

} // namespace zel
