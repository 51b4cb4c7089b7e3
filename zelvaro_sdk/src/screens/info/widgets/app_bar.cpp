#include "screens/info/widgets/app_bar.h"

#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "screens/users/widgets/people_icon.h"
#include "utils/color_hash.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

HeaderAction::HeaderAction(QString label, QString iconPath, std::function<void()> onTap,
                           QWidget *parent)
    : ZelWidget(parent)
    , m_label(std::move(label))
    , m_icon(std::move(iconPath))
{
    setObjectName(QStringLiteral("HeaderAction"));
    setFixedSize(84, 64);
    setAccessibleName(m_label);
    setTapAction(std::move(onTap));
}

void HeaderAction::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void HeaderAction::applyTheme()
{
    update();
}

void HeaderAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(zel().surfaceRaised.q());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QImage icon =
        ZelIconAssets::render(m_icon, 24, zel().primary.accent, devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QRectF((width() - 24) / 2.0, 10, 24, 24), icon);
    p.setPen(zel().textPrimary.q());
    p.setFont(zelText().labelMedium.font());
    p.drawText(QRect(4, 38, width() - 8, 20), Qt::AlignCenter,
               fontMetrics().elidedText(m_label, Qt::ElideRight, width() - 8));
}

QColor PageInfoAppBar::tintFor(const QString &text)
{
    QColor c = ColorHash(text, 0.5, 0.5, 0.0, 360.0).toColor().toHsl();
    const double lightness = std::min(1.0, c.lightnessF() + 0.1);
    return QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), lightness, c.alphaF()).toRgb();
}

PageInfoAppBar::PageInfoAppBar(QString title, QColor tint, QWidget *avatar,
                               std::function<void()> onChat, std::function<void()> onMeeting,
                               std::function<void()> onCall, QWidget *parent)
    : ZelWidget(parent)
    , m_tint(tint)
    , m_onChat(std::move(onChat))
    , m_onMeeting(std::move(onMeeting))
    , m_onCall(std::move(onCall))
{
    setObjectName(QStringLiteral("PageInfoAppBar"));
    setFixedHeight(kExpandedHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 12);
    column->setSpacing(8);
    auto *toolbar = new QHBoxLayout;
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("infoBack"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, [] {
        if (ZelRouter::instance().canPop())
            ZelRouter::instance().pop();
    });
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("infoTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(zelText().titleMedium.font());
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toolbar->addWidget(m_back);
    toolbar->addWidget(m_title, 1);
    toolbar->addSpacing(m_back->sizeHint().width());
    auto *toolbarBox = new QWidget;
    toolbarBox->setFixedHeight(kToolbarHeight);
    toolbarBox->setLayout(toolbar);
    column->addWidget(toolbarBox);
    column->addStretch();
    if (avatar)
        column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addStretch();
    m_actions << new HeaderAction(QString(), zelIconPath("communication__comment.svg"), [this] {
        if (m_onChat)
            m_onChat();
    }) << new HeaderAction(QString(), zelIconPath("media__camera_video.svg"), [this] {
        if (m_onMeeting)
            m_onMeeting();
    }) << new HeaderAction(QString(), zelIconPath("communication__phone.svg"), [this] {
        if (m_onCall)
            m_onCall();
    });
    const char *names[] = {"infoActionChat", "infoActionMeeting", "infoActionCall"};
    for (int i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->setObjectName(QString::fromLatin1(names[i]));
        tiles->addWidget(m_actions[i]);
    }
    tiles->addStretch();
    column->addLayout(tiles);
    retranslate();
}

void PageInfoAppBar::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const QString labels[] = {t.infoActionChat(), t.infoActionMeeting(), t.infoActionCall()};
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setLabel(labels[i]);
    m_back->setToolTip(t.commonBack());
}

void PageInfoAppBar::applyTheme()
{
    m_back->setIcon(peopleIcon(zelIconPath("arrow__arrow_left_1.svg"), 24, zel().textPrimary));
}

void PageInfoAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_tint);
    gradient.setColorAt(1, zel().surface.q());
    p.fillRect(rect(), gradient);
}

} // namespace zel
