#include "screens/meeting/call_placeholders.h"

#include "app_localizations.h"
#include "core/callkit/engine/call_kit.h"
#include "screens/meeting/stage/call_stage.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

CallWidget::CallWidget(CallKit &kit, QWidget *parent)
    : ZelWidget(parent)
    , m_kit(kit)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("CallWidget"));
    m_column->setAlignment(Qt::AlignCenter);
    m_column->setSpacing(8);
    connect(&m_kit, &CallKitSeam::changed, this, &CallWidget::rebuild);
    rebuild();
}

QStringList CallWidget::names() const
{
    QStringList out;
    for (const QLabel *label : m_labels)
        out << label->text();
    return out;
}

void CallWidget::rebuild()
{
    QStringList next;
    if (Room *room = m_kit.room()) {
        if (LocalParticipant *local = room->localParticipant())
            next << local->name();
        for (RemoteParticipant *remote : room->remoteParticipants())
            next << remote->name();
    }
    if (next == names())
        return;
    qDeleteAll(m_labels);
    m_labels.clear();
    for (const QString &name : next) {
        QLabel *label = zelMakeLabel(name);
        label->setAlignment(Qt::AlignCenter);
        m_column->addWidget(label);
        m_labels << label;
    }
    applyTheme();
}

void CallWidget::applyTheme()
{
    for (QLabel *label : m_labels)
        zelStyleLabel(label, zelText().titleMedium, CallStage::white());
}

CallCommentToasts::CallCommentToasts(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CallCommentToasts"));
}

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

} // namespace zel
