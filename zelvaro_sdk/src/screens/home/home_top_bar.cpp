/*
 * Builds the top row of a home list and keeps the switcher's texts in step with the workspace
 * name. The name is stored once in the switcher, and the monogram, the elided label, the tooltip
 * and the accessible name derive from it, so a rename has to go through setName, which refreshes
 * all four. A theme change or a resize hands the full name to the label again. Taps on the
 * switcher and on the compose button run callbacks given by the caller.
 */
#include "screens/home/home_top_bar.h"

#include "app_localizations.h"
#include "kit_elided_label.h"
#include "screens/home/notification_bell_button.h"
#include "zel_bidi.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>

namespace zel {

namespace {
// The compose control: a 24-pixel icon in a 44-pixel hit area.
class ComposeButton : public ZelWidget
{
public:
    // The icon is created without a parent; adding it to the layout makes this widget its owner.
    // An icon carries no text, so the label serves as both tooltip and accessible name.
    ComposeButton(const QString &icon, const QString &label, std::function<void()> onTap)
        : m_icon(new ZelIcon(icon, 24))
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_icon, 0, Qt::AlignCenter);
        setFixedSize(44, 44);
        setToolTip(label);
        setAccessibleName(label);
        setTapAction(std::move(onTap));
    }

protected:
    void applyTheme() override { m_icon->setColor(zel().textStrong); }

private:
    ZelIcon *m_icon;
};

// The rounded tile behind the monogram.
class MonogramTile : public ZelWidget
{
public:
    using ZelWidget::ZelWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        zelPaintBox(p, QRectF(rect()), 6, zel().primarySubtle);
    }
};
} // namespace

// The monogram is computed from m_workspace because name has already been moved from. This relies
// on m_workspace being declared before m_monogram in the class.
HomeWorkspaceSwitcher::HomeWorkspaceSwitcher(QString name, std::function<void()> onTap,
                                             QWidget *parent)
    : ZelWidget(parent)
    , m_workspace(std::move(name))
    , m_tile(new MonogramTile)
    , m_monogram(zelMakeLabel(monogram(m_workspace)))
    , m_name(new KitElidedLabel)
    , m_arrow(new ZelIcon(
          QStringLiteral("packages/zelvaro_sdk/assets/icons/arrow__arrow_down_2.svg"), 16))
{
    m_tile->setFixedSize(24, 24);
    auto *tileLayout = new QHBoxLayout(m_tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(m_monogram, 0, Qt::AlignCenter);
    // The header types m_name as a plain QLabel, but the constructor creates a KitElidedLabel,
    // which is what makes this cast and the one in elide() valid.
    static_cast<KitElidedLabel *>(m_name)->setFullText(m_workspace);
    // Tile, name and arrow stay one piece at the bar's start in either
    // direction: the name sits beside the tile whatever its script, the arrow
    // right after it, the rest of the width stays empty (and tappable).
    zelFollowText(m_name);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    row->addWidget(m_tile);
    row->addWidget(m_name);
    row->addWidget(m_arrow);
    row->addStretch(1);
    setMinimumHeight(44);
    setTapAction(std::move(onTap));
    retranslate();
}

void HomeWorkspaceSwitcher::setName(const QString &name)
{
    m_workspace = name;
    m_monogram->setText(monogram(name));
    elide();
    retranslate();
}

// Splits on runs of whitespace and cuts one code point from the first word: " acme labs" gives
// "acme" and "labs", then "a", then "A".
QString HomeWorkspaceSwitcher::monogram(const QString &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    // An empty or all-blank name yields no words; returning here means the first word below has at
    // least one character to look at.
    if (words.isEmpty())
        return QStringLiteral("·");
    const QString &word = words.first();
    // One code point: a letter outside the basic plane is a surrogate pair.
    const qsizetype length = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    return word.left(length).toUpper();
}

void HomeWorkspaceSwitcher::applyTheme()
{
    zelStyleLabel(m_monogram, zelText().labelSmall.withWeight(600), zel().primary.text);
    zelStyleLabel(m_name, zelText().labelLarge, zel().textStrong);
    m_arrow->setColor(zel().textSecondary);
    elide();
}

void HomeWorkspaceSwitcher::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    elide();
}

// The name ends in an ellipsis when it does not fit.
void HomeWorkspaceSwitcher::elide()
{
    static_cast<KitElidedLabel *>(m_name)->setFullText(m_workspace);
}

// The bar has no retranslate of its own, so a new language reaches this text only when the owner
// calls here.
void HomeTopBar::setComposeLabel(const QString &label)
{
    m_compose->setToolTip(label);
    m_compose->setAccessibleName(label);
}

void HomeWorkspaceSwitcher::retranslate()
{
    const QString label = ZelL10nContext::l10n(this).homeSwitchWorkspace(m_workspace);
    setAccessibleName(label);
    setToolTip(label);
}

void HomeWorkspaceSwitcher::paintEvent(QPaintEvent *)
{
    // Nothing is drawn at rest. When the switcher is both hovered and pressed, the pressed overlay
    // wins.
    if (!isPressed() && !underMouse())
        return;
    QPainter p(this);
    // A radius of half the height gives a pill: 22 at the minimum height of 44.
    zelPaintBox(p, QRectF(rect()), height() / 2.0,
                isPressed() ? zel().pressedOverlay : zel().hoverOverlay);
}

HomeTopBar::HomeTopBar(QString workspaceName, std::function<void()> onSwitch, QString composeIcon,
                       QString composeLabel, std::function<void()> onCompose, QWidget *parent)
    : ZelWidget(parent)
    , m_switcher(new HomeWorkspaceSwitcher(std::move(workspaceName), std::move(onSwitch)))
    , m_bell(new NotificationBellButton)
    , m_compose(new ComposeButton(composeIcon, composeLabel, std::move(onCompose)))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 4, 0);
    row->setSpacing(0);
    // The switcher takes all the stretch, which pushes the bell and the compose button to the
    // row's end.
    row->addWidget(m_switcher, 1);
    row->addWidget(m_bell);
    row->addWidget(m_compose);
}

} // namespace zel
