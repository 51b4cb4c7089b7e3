/*
 * Builds a titled popup and opens it as a modal sheet. showModalPopup() stacks a clickable header
 * over a panel with the caller's content, limits the width, wraps the stack in a quick-action host
 * and hands it to ZelModalSheet. Header and panel paint themselves, while the sheet does the
 * opening and the dismissing.
 */
#include "widgets/ui/popup_service.h"

#include "quick_action_menu.h"
#include "zel_constrained_content.h"
#include "zel_icon_assets.h"
#include "zel_modal_sheet.h"
#include "zel_theme_context.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kIconSize = 22;
constexpr int kHeaderPadH = 16;
constexpr int kHeaderPadV = 12;
constexpr int kIconGap = 8;
constexpr double kPanelRadius = 20;

// The panel under the header: the raised surface, its top corners rounded,
// the content clipped to it.
class PopupPanel : public QWidget
{
public:
    explicit PopupPanel(QWidget *content)
    {
        setObjectName(QStringLiteral("ModalPopupPanel"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the content to the layout makes it a child of the panel, which from then on owns
        // it.
        layout->addWidget(content);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Painting a rounded background would not clip the child widgets; the mask does, and it
        // has to follow each size change.
        setMask(QRegion(shape().toFillPolygon().toPolygon()));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape(), ZelThemeContext::zel(this).surfaceRaised.q());
    }

private:
    // The rounded rectangle reaches 20 px below the widget and is then cut at the widget's edge.
    // Its lower curves fall into the part cut off, so only the top corners come out round.
    QPainterPath shape() const
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kPanelRadius), kPanelRadius,
                            kPanelRadius);
        QPainterPath bounds;
        bounds.addRect(QRectF(rect()));
        return path.intersected(bounds);
    }
};
} // namespace

ModalPopupHeader::ModalPopupHeader(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("ModalPopupHeader"));
    setText(title);
    // The visible text is the title, so a screen reader is given the action in its place.
    setAccessibleName(QStringLiteral("Close"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor ModalPopupHeader::headerColor()
{
    return QColor::fromRgba(0xFFF0F1F2);
}

// The width is 16 + 22 + 8 + 16 = 62 px plus the title; the height is 24 px plus the taller of
// icon and font. A narrower header elides the title when painting.
QSize ModalPopupHeader::sizeHint() const
{
    const QFontMetrics fm(ZelThemeContext::zelText(this).titleLarge.font());
    return QSize(2 * kHeaderPadH + kIconSize + kIconGap + fm.horizontalAdvance(text()),
                 2 * kHeaderPadV + std::max(kIconSize, fm.height()));
}

void ModalPopupHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = headerColor();
    // Positions are worked out for left to right, and visualRect() mirrors them for right-to-left
    // layouts.
    const QRect iconBox =
        QStyle::visualRect(layoutDirection(), rect(),
                           QRect(kHeaderPadH, (height() - kIconSize) / 2, kIconSize, kIconSize));
    // Rendering with the device pixel ratio keeps the icon sharp on high-density screens.
    p.drawImage(QRectF(iconBox), ZelIconAssets::render(zelIconPath("arrow__arrow_down_1.svg"),
                                                       kIconSize, color, devicePixelRatioF()));
    const QFont font = ZelThemeContext::zelText(this).titleLarge.font();
    p.setFont(font);
    p.setPen(color);
    const int x = kHeaderPadH + kIconSize + kIconGap;
    const QRect textBox = QStyle::visualRect(layoutDirection(), rect(),
                                             QRect(x, 0, width() - x - kHeaderPadH, height()));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.drawText(textBox, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
    if (hasFocus()) {
        p.setPen(QPen(color, 1, Qt::DotLine));
        // A one-pixel pen draws drawRect()'s right and bottom edges one pixel further out, so -3
        // there matches the inset of 2 at the top and left.
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

// Return and Enter click the header here; other keys, Space included, go to the base class.
void ModalPopupHeader::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

ZelModalSheet *PopupService::showModalPopup(QWidget *content, QWidget *context,
                                            const QString &title)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("ModalPopupBody"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new ModalPopupHeader(title);
    layout->addWidget(header);
    // The stretch of 1 gives the panel all the height the header leaves.
    layout->addWidget(new PopupPanel(content), 1);
    auto *body = new qam::QuickActionMenu(new ZelConstrainedContent(kMaxContentWidth, column));

    ZelModalSheet::Options options;
    // The body brings its own width limit in ZelConstrainedContent and its own background in
    // PopupPanel, so neither is asked of the sheet.
    options.maxWidth = 0;
    options.fillHeight = true;
    options.surface = false;
    options.backdropSigma = kBackdropSigma;
    ZelModalSheet *sheet = ZelModalSheet::open(context, body, options);
    // The result can be null, in which case there is nothing to connect and the caller gets the
    // null too.
    if (sheet)
        QObject::connect(header, &QAbstractButton::clicked, sheet, &ZelModalSheet::dismiss);
    return sheet;
}

} // namespace zel
