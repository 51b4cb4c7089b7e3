/*
 * Provides simple versions of the meeting's transcript, chat, toast and key views, and opens the
 * first two as sheets. The transcript and chat panels show a translated title that retranslate
 * fills in. The two public sheet functions first report the opening to analytics, then pass a new
 * panel to a shared helper that shows it and waits until the sheet is destroyed. QCoro tasks start
 * at once, so the sheet is up before the caller awaits the result.
 */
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

CallCommentToasts::CallCommentToasts(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CallCommentToasts"));
}

// The unnamed arguments are accepted but not used. The title label starts empty, and the
// constructor calls retranslate itself so that the text is there from the start.
MeetingTranscript::MeetingTranscript(QString, QString, Room *, qint64, std::function<void()>,
                                     std::function<void()>, QWidget *parent)
    : ZelWidget(parent)
    , m_title(zelMakeLabel(QString()))
{
    setObjectName(QStringLiteral("MeetingTranscript"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_title, 0, Qt::AlignTop);
    // The stretch takes the spare height and keeps the title at the top.
    column->addStretch(1);
    retranslate();
}

void MeetingTranscript::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleSmall, zel().textPrimary);
}

void MeetingTranscript::retranslate()
{
    // Looked up through this widget on each call, so the title follows a change of language.
    m_title->setText(ZelL10nContext::l10n(this).callLiveTranscript());
}

// Built like the transcript panel: the ids and the feed are accepted but not kept, and the title
// is set by retranslate.
CallChatPanel::CallChatPanel(QString, QString, std::shared_ptr<CallChatFeed>, QWidget *parent)
    : ZelWidget(parent)
    , m_title(zelMakeLabel(QString()))
{
    setObjectName(QStringLiteral("CallChatPanel"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_title, 0, Qt::AlignTop);
    column->addStretch(1);
    retranslate();
}

void CallChatPanel::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleSmall, zel().textPrimary);
}

void CallChatPanel::retranslate()
{
    m_title->setText(ZelL10nContext::l10n(this).callChat());
}

namespace {

// A resizable call sheet over `context` holding `content`;
// completes when the sheet is gone.
QCoro::Task<> showCallSheet(QWidget *context, QWidget *content, Clock &clock)
{
    // The close callback has to be passed to the constructor before the sheet exists, so it gets a
    // shared holder that is filled right after. The pointer inside turns null once the sheet is
    // deleted, which makes a late call of the callback harmless.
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
    // Waiting for destruction rather than for the close callback covers every way the sheet can
    // end, including the deletion of its parent. The callback leads here too, as it deletes the
    // sheet.
    QObject::connect(sheet, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
    co_await ended;
}

} // namespace

// The strings are taken by value so that they stay valid in the coroutine. The clock is a
// reference handed on to the sheet, so it must live at least as long as the sheet does.
QCoro::Task<> showTranscriptSheet(QWidget *context, QString workspaceId, QString actorId,
                                  QString surface, qint64 myUserId,
                                  std::function<void()> onAiAsked, Room *room, Clock &clock)
{
    ZelAnalytics::instance().track(ZelEvents::transcriptOpened(surface));
    // The empty argument is the panel's close action; here the sheet does the closing.
    co_await showCallSheet(context,
                           new MeetingTranscript(std::move(workspaceId), std::move(actorId), room,
                                                 myUserId, {}, std::move(onAiAsked)),
                           clock);
}

// The feed is shared, so passing it on does not take it away from the caller.
QCoro::Task<> showCallChatSheet(QWidget *context, QString workspaceId, QString actorId,
                                std::shared_ptr<CallChatFeed> feed, QString surface,
                                Clock &clock)
{
    ZelAnalytics::instance().track(ZelEvents::callChatOpened(surface));
    co_await showCallSheet(
        context, new CallChatPanel(std::move(workspaceId), std::move(actorId), std::move(feed)),
        clock);
}

// Wraps a glass button without margins, so both have the same size. The shared pointer keeps the
// feed alive as long as this widget.
CallChatButton::CallChatButton(std::shared_ptr<CallChatFeed> feed, std::function<void()> onTap,
                               QWidget *parent)
    : ZelWidget(parent)
    , m_feed(std::move(feed))
    , m_button(new CallGlassIconButton(zelIconPath("communication__comment.svg"),
                                       ZelL10nContext::l10n(this).callChat(), std::move(onTap),
                                       QStringLiteral("chat")))
{
    setObjectName(QStringLiteral("CallChatButton"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_button);
}

// Adding the child to the layout makes this widget its parent, so the child is deleted along with
// it. With no margins, the wrapper does not change the room the content gets.
CallMicKeys::CallMicKeys(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("CallMicKeys"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(child);
}

} // namespace zel
