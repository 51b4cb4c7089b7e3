/*
 * Draws the bar above a chat and keeps it in step with a shared actor. The constructor wraps each
 * callback in tracked, which reports the control to analytics and then runs the action, and builds
 * the row inside a glass panel. Texts are left empty at first: retranslate fills them from the
 * actor and the localizations, at the end of construction and again when the actor notifies its
 * listeners. The destructor takes that listener off the actor.
 */
#include "screens/chat/chat_header.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "utils/string_extensions.h"
#include "widgets/images/zel_avatar_actor.h"
#include "zel_glass.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace zel {

namespace {
// One line of text cut with an ellipsis at the end when it does not fit; the
// label keeps the whole text.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // The cut is worked out from the current width at each call, so it follows a resize without
    // any stored state.
    QString shown() const
    {
        return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    }
    // QLabel would ask for the width of the whole text here and stop the layout from narrowing it.
    // Giving minimumWidth instead lets a long title shrink, down to the 40 pixels the header sets.
    QSize minimumSizeHint() const override
    {
        return QSize(minimumWidth(), QLabel::minimumSizeHint().height());
    }

protected:
    // Replaces QLabel's own painting, so the text is always a single line. visualAlignment turns
    // left into right in a right-to-left layout.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const Qt::Alignment align =
            QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
        painter.drawText(contentsRect(), int(align) | Qt::TextSingleLine, shown());
    }
};

// A button that is only its children (the info area): a hand cursor, no frame.
class TapArea : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    // Both hints come from the layout of the children; without a layout the invalid QSize states
    // no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an empty body is needed; the child
    // widgets paint themselves.
    void paintEvent(QPaintEvent *) override {}
};
} // namespace

// The icon is built from m_asset because the parameter has already been moved from. This relies on
// m_asset being declared before m_icon in the class.
RoundAction::RoundAction(QString asset, QString label, std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
    , m_asset(std::move(asset))
    , m_icon(new ZelIcon(m_asset, 20, std::nullopt, QString(), this))
{
    setObjectName(QStringLiteral("RoundAction"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setLabel(label);
    // Clicks on the icon must pass through to the button beneath it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the icon by hand, as there is no layout: (44 - 20) / 2 gives 12 pixels on each side.
    m_icon->setGeometry((kSize - 20) / 2, (kSize - 20) / 2, 20, 20);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, std::move(onTap));
}

void RoundAction::setLabel(const QString &label)
{
    // label() reads the tooltip back, so the tooltip is also where the label is stored.
    setToolTip(label);
    setAccessibleName(label);
}

void RoundAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Colours are looked up at each paint, so none are cached in the button.
    const ZelColors &colors = ZelThemeContext::zel(this);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(m_hover || isDown() ? colors.fieldHover : colors.fieldFill));
    // The circle is smaller than the tap target: (44 - 36) / 2 leaves a margin of 4 pixels around
    // it.
    const double inset = (kSize - kCircle) / 2.0;
    p.drawEllipse(QRectF(inset, inset, kCircle, kCircle));
    // The focus ring is drawn over the filled circle, with the brush cleared so the fill stays
    // visible.
    if (hasFocus()) {
        p.setPen(QPen(QColor(colors.borderStrong), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(inset, inset, kCircle, kCircle));
    }
}

void RoundAction::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RoundAction::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The returned closure owns both the name and the action, so it does not depend on the header. An
// empty action is still reported and then skipped, which lets a caller pass no callback.
std::function<void()> ChatHeader::tracked(const char *control, std::function<void()> action)
{
    const QString name = QString::fromLatin1(control);
    return [name, action = std::move(action)] {
        ZelAnalytics::instance().track(ZelEvents::uiControl(QStringLiteral("chat"), name));
        if (action)
            action();
    };
}

// A null actor is replaced by a fresh default one, so m_actor can be used without null checks from
// here on, including in the destructor.
ChatHeader::ChatHeader(std::shared_ptr<ZelActor> actor, std::function<void()> onBack,
                       std::function<void()> onInfo, std::function<void()> onCall,
                       std::function<void()> onMeeting, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
{
    setObjectName(QStringLiteral("ChatHeader"));
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(4);

    auto *back = new TapArea;
    back->setObjectName(QStringLiteral("chatBack"));
    back->setFocusPolicy(Qt::StrongFocus);
    back->setMinimumSize(44, 44);
    back->setCursor(Qt::PointingHandCursor);
    auto *backIcon = new ZelIcon(zelIconPath("arrow__arrow_left_1.svg"), 24);
    backIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *backLayout = new QHBoxLayout(back);
    backLayout->setContentsMargins(10, 10, 10, 10);
    backLayout->addWidget(backIcon, 0, Qt::AlignCenter);
    connect(back, &QAbstractButton::clicked, this, tracked("back", std::move(onBack)));
    m_back = back;
    line->addWidget(back);

    auto *info = new TapArea;
    info->setObjectName(QStringLiteral("chatInfoArea"));
    info->setCursor(Qt::PointingHandCursor);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(0, 4, 0, 4);
    infoRow->setSpacing(8);
    auto *avatar = new ZelAvatarActor(m_actor, 36, false);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The info area carries the accessible name, set in retranslate, so the avatar inside it adds
    // none.
    avatar->setAccessibleName(QString());
    infoRow->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new ElidedLabel;
    m_title->setObjectName(QStringLiteral("chatTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setMinimumWidth(40);
    texts->addWidget(m_title);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(QStringLiteral("chatSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_subtitle);
    infoRow->addLayout(texts, 1);
    connect(info, &QAbstractButton::clicked, this, tracked("open_info", std::move(onInfo)));
    m_info = info;
    // The stretch factor gives the info area the width left over by the buttons, which pushes the
    // call buttons to the far edge.
    line->addWidget(info, 1);

    // The label stays empty until retranslate, since its wording depends on the kind of chat.
    m_call = new RoundAction(zelIconPath("communication__phone.svg"), QString(),
                             tracked("call", std::move(onCall)));
    m_call->setObjectName(QStringLiteral("chatCallButton"));
    line->addWidget(m_call);
    m_video = new RoundAction(zelIconPath("media__camera_video.svg"), QString(),
                              tracked("video", std::move(onMeeting)));
    m_video->setObjectName(QStringLiteral("chatVideoButton"));
    line->addWidget(m_video);

    row->setMinimumHeight(kMinHeight);
    m_glass = new ZelGlass(row, 0, QMargins(0, 4, 0, 4));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_glass);
    // The actor is shared and may outlive the header, so the listener holds a guarded pointer
    // instead of this.
    const QPointer<ChatHeader> self(this);
    m_listener = m_actor->addListener([self] {
        if (self)
            self->retranslate();
    });
    // Needs all the widgets above to exist, as it writes to each text they show.
    retranslate();
}

ChatHeader::~ChatHeader()
{
    // Without this a longer-lived actor would keep a callback for a header that no longer exists.
    m_actor->removeListener(m_listener);
}

QString ChatHeader::shownTitle() const
{
    // The cast holds because the constructor always makes m_title an ElidedLabel, a type private
    // to this source file.
    return static_cast<const ElidedLabel *>(m_title)->shown();
}

bool ChatHeader::showsMembers() const
{
    return !m_actor->isP2pChat() && !m_actor->access.isEmpty();
}

// Serves actor changes as well as language ones, so everything that depends on the actor's title,
// kind or access list is worked out afresh here.
void ChatHeader::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_back->setToolTip(t.commonBack());
    m_back->setAccessibleName(t.commonBack());
    m_info->setAccessibleName(t.chatInfo());
    const QString title = m_actor->title();
    m_title->setText(title);
    m_title->setToolTip(plainToolTip(title));
    m_subtitle->setVisible(showsMembers());
    // A group with 3 access entries shows a count of 3; when the line is hidden its text is
    // emptied too, so no old count remains.
    m_subtitle->setText(showsMembers() ? t.chatMembers(int(m_actor->access.size())) : QString());
    // The same button reads as a call in a one-to-one chat and as an audio meeting elsewhere; the
    // action behind it does not change.
    const QString call = m_actor->isP2pChat() ? t.chatCall() : t.chatAudioMeeting();
    m_call->setLabel(call);
    m_video->setLabel(t.chatVideoMeeting());
}

void ChatHeader::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleSmall, zel().textPrimary);
    zelStyleLabel(m_subtitle, zelText().bodySmall, zel().textSecondary);
}

} // namespace zel
