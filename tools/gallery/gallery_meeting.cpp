/*
 * Lays out three still pictures of a call: connecting, the room with its side panel, and an
 * outgoing call that rings. Each page function makes a header and a body and hands both to
 * stagePage, which joins them in a scaffold and frames it. Names and times are fixed samples, the
 * callbacks are empty or absent, and the coroutine given to the ringing card returns at once, so
 * no call takes place.
 */
#include "gallery_meeting.h"

#include "core/callkit/call_options.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/stage/call_stage.h"
#include "screens/meeting/stage/call_stage_header.h"
#include "screens/meeting/stage/call_stage_scaffold.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/wait_call_user.h"
#include "widgets/kit_choice_segments.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {

// The colour comes from the stage and not from the theme, because the stage stays dark while the
// theme's text colour changes with it.
QLabel *stageText(const QString &text)
{
    QLabel *label = zelMakeLabel(text);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(CallStage::white().q().name()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget *stagePage(QWidget *header, QWidget *body, int height)
{
    // Framed by the page (in the page's theme): the stage itself is dark in both.
    auto *scaffold = new CallStageScaffold(header, body);
    // The height applies to the scaffold, not to the frame around it. With margins of 16 above and
    // below, a height of 360 makes the whole page at least 392 tall.
    scaffold->setMinimumHeight(height);
    auto *frame = new QWidget;
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(16, 16, 16, 16);
    box->addWidget(scaffold);
    return frame;
}

} // namespace

QWidget *meetingConnectingPage()
{
    // The last argument is the list of header actions, empty here; the room page passes its
    // transcript button in the same place.
    auto *header = new CallStageHeader(QStringLiteral("Design review"),
                                       QStringLiteral("Connecting…"), nullptr, [] {}, {});
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setSpacing(20);
    // This stretch and the equal one after the label share the spare height, which centres the
    // text.
    column->addStretch(1);
    column->addWidget(stageText(QStringLiteral("Connecting…")));
    column->addStretch(1);
    return stagePage(header, body, 360);
}

QWidget *meetingRoomPage()
{
    auto *transcript = new CallGlassIconButton(
        zelIconPath("interface__list_bulleted.svg"), QStringLiteral("Live transcript"), [] {},
        QStringLiteral("transcript"));
    auto *header = new CallStageHeader(QStringLiteral("Design review"),
                                       callStatusTime(724) + QStringLiteral(" · 3 people"), nullptr,
                                       [] {}, {transcript});
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    // Only the right and bottom have a margin, so the panel stands clear of the stage's edge while
    // the names reach the left side.
    row->setContentsMargins(0, 0, 12, 12);
    auto *names = new QWidget;
    auto *column = new QVBoxLayout(names);
    column->addStretch(1);
    for (const char *name : {"Alice Martin", "Chiara Rossi", "Ben Okafor"})
        column->addWidget(stageText(QString::fromUtf8(name)));
    column->addStretch(1);
    // The stretch factor gives the names all the width left beside the panel, whose own width is
    // fixed at 340.
    row->addWidget(names, 1);
    auto *panel = new QWidget;
    panel->setFixedWidth(340);
    auto *panelColumn = new QVBoxLayout(panel);
    // The segments' values do not follow their order: the transcript stands first but carries 1,
    // the same number as the first argument, and the chat carries 0. The transcript widget below
    // has stretch 1 and takes the height that remains.
    panelColumn->addWidget(
        new KitChoiceSegments(QVariant(1),
                              {{QVariant(1), QString(), QStringLiteral("Live transcript")},
                               {QVariant(0), QString(), QStringLiteral("Chat")}},
                              [](const QVariant &) {}));
    panelColumn->addWidget(new MeetingTranscript({}, {}, nullptr, -1, {}, {}), 1);
    row->addWidget(panel);
    return stagePage(header, body, 420);
}

QWidget *outgoingCallPage()
{
    CallOptions options;
    options.title = QStringLiteral("Chiara Rossi");
    options.peerSaId = 7;
    options.peerUserId = 2;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    // Rings without placing a call: the gallery talks to no server.
    column->addWidget(
        new WaitCallUser(options, nullptr, Clock::system(),
                         [](QString, QString, qint64) -> QCoro::Task<> { co_return; }));
    auto *controls = new QWidget;
    auto *line = new QHBoxLayout(controls);
    // The buttons share icon, label and sizes, so the tone is the only thing that differs between
    // them.
    for (CallButtonTone tone : {CallButtonTone::neutral, CallButtonTone::off,
                                CallButtonTone::active, CallButtonTone::danger})
        line->addWidget(new CallControlButton(zelIconPath("media__camera_video.svg"),
                                              QStringLiteral("Camera"), tone, {}, 56, 24));
    line->addWidget(new CallAudioLevel(0.6, 20, 4, true));
    line->addStretch(1);
    column->addWidget(controls);
    auto *dock = new CallControlsDock(
        {new CallControlButton(zelIconPath("media__camera_video.svg"), QStringLiteral("Camera"),
                               CallButtonTone::neutral, {}, 50, 24),
         new CallControlButton(zelIconPath("media__camera_video.svg"), QStringLiteral("Leave"),
                               CallButtonTone::danger, {}, 50, 24)},
        Qt::Horizontal, true, std::nullopt, true);
    // The alignment keeps the dock at its own width in the middle; without it the column would
    // stretch the dock across the stage.
    column->addWidget(new CallControlDensity(dock, true), 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The header is built last but still ends up on top, since stagePage places it by argument and
    // not by order of creation.
    auto *header =
        new CallStageHeader(QStringLiteral("Chiara Rossi"),
                            callStatusTime(5) + QStringLiteral(" · 1 person"), nullptr, {}, {});
    return stagePage(header, body, 420);
}

} // namespace zel::gallery
