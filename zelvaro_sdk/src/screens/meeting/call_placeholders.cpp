#include "screens/meeting/call_placeholders.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/stage/track_meeting_control.h"
#include "utils/shared_result.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace zel {

ThermalCallNotice::ThermalCallNotice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ThermalCallNotice"));
    hide();
}

MeetingTranscript::MeetingTranscript(QString, QString, Room *, qint64, std::function<void()>,
                                     std::function<void()>, QWidget *parent)
    : ZelWidget(parent)
    , m_title(zelMakeLabel(QString()))
{
    setObjectName(QStringLiteral("MeetingTranscript"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_title, 0, Qt::AlignTop);
    column->addStretch(1);
    retranslate();
}

void MeetingTranscript::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleSmall, zel().textPrimary);
}

void MeetingTranscript::retranslate()
{
    m_title->setText(ZelL10nContext::l10n(this).callLiveTranscript());
}

namespace {

// A resizable call sheet over `context` holding `content`;
// completes when the sheet is gone.
QCoro::Task<> showCallSheet(QWidget *context, QWidget *content, Clock &clock)
{
    auto held = std::make_shared<QPointer<CallResizableSheet>>();
    QPointer<CallResizableSheet> sheet = new CallResizableSheet(
        content,
        [held] {
            if (*held)
                (*held)->deleteLater();
        },
        clock, context);
    *held = sheet;
    sheet->show();
    sheet->raise();
    // Closed by a drag, replaced, or gone with the screen.
    SharedResult<bool> ended;
    QObject::connect(sheet, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
    co_await ended;
}

} // namespace

QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId,
                                  std::function<void()> onAiAsked, Room *room, Clock &clock)
{
    ZelAnalytics::instance().track(ZelEvents::transcriptOpened(surface));
    co_await showCallSheet(context,
                           new MeetingTranscript(std::move(workspaceId), std::move(actorId), room,
                                                 myUserId, {}, std::move(onAiAsked)),
                           clock);
}

CallOnTheGo &CallOnTheGo::instance()
{
    static CallOnTheGo flag;
    return flag;
}

void CallOnTheGo::exit()
{
    if (!m_active)
        return;
    trackMeetingControl(QStringLiteral("on_the_go"), false);
    set(false);
}

void CallOnTheGo::reset()
{
    set(false);
}

void CallOnTheGo::set(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT changed();
}

OnTheGoStage::OnTheGoStage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OnTheGoStage"));
}

} // namespace zel
