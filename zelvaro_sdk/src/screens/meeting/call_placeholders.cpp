#include "screens/meeting/call_placeholders.h"

#include "app_localizations.h"
#include "screens/meeting/stage/call_stage.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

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
