/*
 * Builds the pieces of the AI console: starter cards and their grid, the prompt bar with its send
 * button, and the list of recent conversations. The widgets hold no conversation logic; taps, sent
 * text and picked ids leave through callbacks given at construction. Cards, send button and
 * history rows paint themselves, so their size calculations and paint code must use the same
 * numbers. The prompt bar refits its field and switches the send button after each text change,
 * and that switch starts the button's fade.
 */
#include "screens/ai_console/ai_console_parts.h"

#include "app_localizations.h"
#include "screens/chat/ai/ai_visuals.h"
#include "widgets/actor_row/zel_date_skeletons.h"
#include "zel_button_accessible.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"
#include "zel_paint.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace zel {

namespace {

// Both heightForWidth and paintEvent of the card build on these two sizes; the literal gaps of 10
// and 4 are repeated in both and must change together.
constexpr int kCardPadding = 14;
constexpr int kIconBox = 36;

// Lines of at most two for a text in a width; the second elided.
QStringList upToTwoLines(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The floor of 1 keeps the line width positive when a card is narrower than its padding.
        line.setLineWidth(std::max(1, width));
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        if (lines.size() == 2) {
            // A third line is requested only to learn whether text is left over; it is never
            // shown.
            const QTextLine next = layout.createLine();
            // Elides everything from the start of line two, not just that line, so the ellipsis
            // appears. If line two holds "b c" and "d e" follows, "b c d e" is cut to fit, for
            // instance to "b c…".
            if (next.isValid())
                lines[1] = QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight,
                                                         std::max(1, width));
            break;
        }
    }
    layout.endLayout();
    return lines;
}

} // namespace

// ---- starter card --------------------------------------------------------

AiStarterCard::AiStarterCard(const char *icon, QString title, QString prompt,
                             std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(icon)
    , m_title(std::move(title))
    , m_prompt(std::move(prompt))
{
    setObjectName(QStringLiteral("aiStarterCard"));
    // Title and prompt are painted rather than held in labels, so assistive technology can read
    // them only from this name.
    setAccessibleName(m_title + QStringLiteral(". ") + m_prompt);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setTapAction(std::move(onTap));
}

int AiStarterCard::heightForWidth(int width) const
{
    // Mirrors the vertical steps of paintEvent. At width 240 the text gets 240 - 28 = 212 px, and
    // the fixed part is 28 + 36 + 10 + 4 = 78 px, to which the one or two lines of each text are
    // added. Each block is rounded up so that fractional line heights do not clip the last line.
    const int inner = width - 2 * kCardPadding;
    const ZelTextTheme &t = zelText();
    const int title = int(upToTwoLines(m_title, t.titleSmall.font(), inner).size());
    const int prompt = int(upToTwoLines(m_prompt, t.bodyMedium.font(), inner).size());
    return 2 * kCardPadding + kIconBox + 10 + int(std::ceil(title * t.titleSmall.lineHeight())) +
           4 + int(std::ceil(prompt * t.bodyMedium.lineHeight()));
}

void AiStarterCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    const ZelTextTheme &t = zelText();
    // The half-pixel inset keeps an outline centred on this rectangle's edge inside the widget
    // instead of half cut off.
    zelPaintBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16,
                isPressed() ? c.surfaceSelected : c.surfaceRaised, c.border);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Painter coordinates are not mirrored for right-to-left layouts, so the icon box is moved by
    // hand: in a card 240 px wide it starts at 240 - 14 - 36 = 190 instead of 14.
    const QRectF box(rtl ? width() - kCardPadding - kIconBox : kCardPadding, kCardPadding, kIconBox,
                     kIconBox);
    QPainterPath rounded;
    rounded.addRoundedRect(box, 10, 10);
    p.fillPath(rounded, aiGradient(this, box, true));
    aiPaintIcon(p, m_icon, box.adjusted(9, 9, -9, -9), c.primary.accent.q());
    const int inner = width() - 2 * kCardPadding;
    const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    // Text starts at 14 + 36 + 10 = 60, below the icon box.
    double y = kCardPadding + kIconBox + 10;
    p.setFont(t.titleSmall.font());
    p.setPen(c.textStrong.q());
    // Splitting again with the same font and inner width as heightForWidth gives the same number
    // of lines, so the text fits the height that was reported.
    for (const QString &line : upToTwoLines(m_title, t.titleSmall.font(), inner)) {
        p.drawText(QRectF(kCardPadding, y, inner, t.titleSmall.lineHeight()), align, line);
        y += t.titleSmall.lineHeight();
    }
    y += 4;
    p.setFont(t.bodyMedium.font());
    p.setPen(c.textSecondary.q());
    for (const QString &line : upToTwoLines(m_prompt, t.bodyMedium.font(), inner)) {
        p.drawText(QRectF(kCardPadding, y, inner, t.bodyMedium.lineHeight()), align, line);
        y += t.bodyMedium.lineHeight();
    }
}

// ---- starter grid --------------------------------------------------------

AiStarterGrid::AiStarterGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aiStarterGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AiStarterGrid::addCard(AiStarterCard *card)
{
    // The grid becomes the owner of the card. Its position is set by the next resizeEvent;
    // updateGeometry only tells the parent layout that the wanted height has changed.
    card->setParent(this);
    m_cards.append(card);
    updateGeometry();
}

// One pass serves both measuring and placing, so the reported height cannot drift from the real
// layout. With apply false nothing is moved and only the total height is returned.
int AiStarterGrid::place(int width, bool apply) const
{
    const int columns = columnsFor(width);
    // Only the gaps between columns are subtracted: 480 px gives two cards of (480 - 16) / 2 = 232
    // px, while 319 px gives one card of the full width.
    const int cardWidth = (width - (columns - 1) * kGap) / columns;
    int y = 0;
    for (int i = 0; i < m_cards.size(); i += columns) {
        int rowHeight = 0;
        // The tallest card sets the height of its row, and the bound on j allows for a last row
        // that is not full.
        for (int j = i; j < std::min<int>(i + columns, int(m_cards.size())); ++j)
            rowHeight = std::max(rowHeight, m_cards.at(j)->heightForWidth(cardWidth));
        if (apply)
            for (int j = i; j < std::min<int>(i + columns, int(m_cards.size())); ++j) {
                const int column = j - i;
                const QRect r((cardWidth + kGap) * column, y, cardWidth, rowHeight);
                // visualRect mirrors the column order for right-to-left layouts: at 480 px the
                // first card moves from x = 0 to x = 248. It mirrors within rect(), so placing
                // needs the widget's real width, which resizeEvent passes.
                m_cards.at(j)->setGeometry(QStyle::visualRect(layoutDirection(), rect(), r));
            }
        y += rowHeight + kGap;
    }
    // Removes the gap added after the last row. Rows of 150 and 170 px reach 352 and return 336;
    // without cards, y - kGap is -16 and the result is 0.
    return std::max(0, y - kGap);
}

int AiStarterGrid::heightForWidth(int width) const
{
    return place(width, false);
}

void AiStarterGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

// ---- send button ---------------------------------------------------------

AiSendButton::AiSendButton(std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("aiSendButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setTapAction(std::move(onTap));
    // A button whose enabled state assistive technology reads from the widget.
    zelReportAsButton(this, true);
    m_fade->setDuration(kFadeMs);
    // paintEvent reads only m_opacity, so each animation step has to copy its value there and ask
    // for a repaint.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
}

void AiSendButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        const double target = isEnabled() ? 1.0 : kDisabledOpacity;
        // A fade still running is stopped first, and the new one starts from the opacity now
        // shown. Disabling the button at 0.7 on its way up therefore runs from 0.7 to 0.4 without
        // a jump.
        m_fade->stop();
        if (ZelPlatformSettings::instance().disableAnimations()) {
            // No animation runs here, so valueChanged will not set the opacity or repaint; both
            // are done directly.
            m_opacity = target;
            update();
        } else {
            m_fade->setStartValue(m_opacity);
            m_fade->setEndValue(target);
            m_fade->start();
        }
    }
    ZelWidget::changeEvent(event);
}

void AiSendButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled: faded to 40 % (a disabled widget takes no taps).
    p.setOpacity(m_opacity);
    const QRectF circle(0, 0, kSize, kSize);
    p.setPen(Qt::NoPen);
    p.setBrush(aiGradient(this, circle));
    p.drawEllipse(circle);
    // The inset of 12 on each side leaves a 20 px icon in the 44 px circle.
    aiPaintIcon(p, "arrow__arrow_up_1.svg", circle.adjusted(12, 12, -12, -12),
                zel().primary.onFill.q());
}

// ---- prompt bar ----------------------------------------------------------

AiPromptBar::AiPromptBar(std::function<void(const QString &)> onSend, QWidget *parent)
    : ZelWidget(parent)
    , m_onSend(std::move(onSend))
{
    setObjectName(QStringLiteral("aiPromptBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 6, 6);
    row->setSpacing(8);
    m_field = new QPlainTextEdit;
    m_field->setObjectName(QStringLiteral("aiPromptField"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this, Tab would insert a tab character and keyboard users could not move on to the
    // send button.
    m_field->setTabChangesFocus(true);
    m_field->viewport()->setAutoFillBackground(false);
    // The theme gives text fields padding and a border; this field sits inside
    // the bar's own box and measures its height from its lines alone.
    m_field->setStyleSheet(
        QStringLiteral("background: transparent; border: none; padding: 0; margin: 0;"));
    // The bar sees the field's key presses before the field does, which eventFilter needs to turn
    // Enter into a send.
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    m_send = new AiSendButton([this] { send(); });
    // Bottom alignment keeps the button beside the last line while the field grows upwards.
    row->addWidget(m_send, 0, Qt::AlignBottom);
    connect(m_field, &QPlainTextEdit::textChanged, this, &AiPromptBar::textChanged);
    // These calls use both m_field and m_send, so they come after both exist. The final
    // textChanged gives the empty bar its disabled button, since no signal has fired yet.
    applyTheme();
    retranslate();
    textChanged();
}

void AiPromptBar::applyTheme()
{
    m_field->setFont(zelText().bodyLarge.font());
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Text, zel().textPrimary.q());
    pal.setColor(QPalette::PlaceholderText, zel().textPlaceholder.q());
    m_field->setPalette(pal);
    // The height is counted in lines of the current font, so a new font needs a new fit.
    fitHeight();
}

void AiPromptBar::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    m_field->setPlaceholderText(l10n.aiPromptHint());
    m_send->setAccessibleName(l10n.aiSend());
    m_send->setToolTip(l10n.aiSend());
}

void AiPromptBar::textChanged()
{
    // Text made only of spaces or line breaks counts as empty.
    m_send->setEnabled(!m_field->toPlainText().trimmed().isEmpty());
    fitHeight();
}

void AiPromptBar::fitHeight()
{
    // One to five lines, then the field scrolls. The plain-text layout
    // measures its document in lines.
    const QFontMetrics fm(m_field->font());
    const int wanted = int(m_field->document()->size().height());
    // An empty field still takes one line. Three lines with a spacing of 20 and a margin of 4 give
    // 60 + 8 + 8 = 76 px; seven lines are held at five, and the scroll bar becomes available.
    const int lines = std::clamp(wanted, 1, 5);
    m_field->setVerticalScrollBarPolicy(wanted > 5 ? Qt::ScrollBarAsNeeded
                                                   : Qt::ScrollBarAlwaysOff);
    const int margin = int(std::ceil(m_field->document()->documentMargin()));
    m_field->setFixedHeight(lines * fm.lineSpacing() + 2 * margin + 8);
}

void AiPromptBar::clear()
{
    m_field->clear();
}

// Passes the text on untrimmed and leaves the field filled; the owner calls clear() once it has
// accepted the text. Enter comes here without looking at the button's state, so the callback must
// cope with blank text.
void AiPromptBar::send()
{
    if (m_onSend)
        m_onSend(m_field->toPlainText());
}

bool AiPromptBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            // Returning true consumes the key, so the field does not also insert a line break.
            // Shift+Enter falls through and reaches the field.
            return true;
        }
    }
    return ZelWidget::eventFilter(watched, event);
}

void AiPromptBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    // The glass capsule: a translucent raised surface with a hairline.
    zelPaintBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), std::min(28.0, height() / 2.0),
                c.surfaceRaised.withOpacity(0.86), c.border);
}

// ---- history sheet -------------------------------------------------------

namespace {

// One tappable conversation. Title and date are fixed at construction, while eliding happens in
// paintEvent so that it follows the row's current width.
class HistoryRow : public ZelWidget
{
public:
    HistoryRow(const AiConversation &c, std::function<void()> onTap)
        : m_title(c.title)
    {
        setObjectName(QStringLiteral("aiHistoryRow"));
        // The class is local to this file and rows() exposes plain widgets, so this property is
        // how outside code can tell which conversation a row stands for.
        setProperty("conversationId", c.id);
        setMinimumHeight(AiHistorySheet::kRowHeight);
        setAccessibleName(m_title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setTapAction(std::move(onTap));
        // The locale's medium date ("Mar 5, 2025" in English).
        m_date = ZelDateSkeletons::format(QStringLiteral("yMMMd"), c.at);
        setAccessibleDescription(m_date);
    }
    QSize sizeHint() const override { return {320, AiHistorySheet::kRowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZelColors &c = zel();
        const ZelTextTheme &t = zelText();
        if (isPressed() || underMouse())
            zelPaintBox(p, QRectF(rect()), 10, c.hoverOverlay);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF icon(rtl ? width() - 12 - 20 : 12, (height() - 20) / 2.0, 20, 20);
        aiPaintIcon(p, "custom_icons__ai.svg", icon, c.primary.accent.q());
        // At 320 px the text runs from 44 to 308, a width of 320 - 56 = 264. Right-to-left it runs
        // from 12 to 276, with the icon at 288.
        const QRectF text(rtl ? 12 : 12 + 20 + 12, 6, width() - 12 - 20 - 12 - 12, height() - 12);
        const Qt::Alignment align = rtl ? Qt::AlignRight : Qt::AlignLeft;
        p.setFont(t.bodyLarge.font());
        p.setPen(c.textStrong.q());
        const QFontMetrics fm(p.font());
        p.drawText(QRectF(text.left(), text.top(), text.width(), t.bodyLarge.lineHeight()),
                   align | Qt::AlignVCenter,
                   fm.elidedText(m_title, Qt::ElideRight, int(text.width())));
        p.setFont(t.bodySmall.font());
        p.setPen(c.textSecondary.q());
        p.drawText(QRectF(text.left(), text.top() + t.bodyLarge.lineHeight(), text.width(),
                          t.bodySmall.lineHeight()),
                   align | Qt::AlignVCenter, m_date);
    }

private:
    QString m_title;
    QString m_date;
};

} // namespace

AiHistorySheet::AiHistorySheet(QList<AiConversation> items,
                               std::function<void(const QString &id)> onPick, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("aiHistorySheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 16);
    column->setSpacing(0);
    auto *heading = new QLabel(ZelL10nContext::l10n(this).aiRecentConversations());
    heading->setObjectName(QStringLiteral("aiHistoryHeading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(zelText().titleMedium.font());
    heading->setContentsMargins(12, 4, 12, 8);
    column->addWidget(heading);
    // Rows are built once from the list passed in, so later changes to the conversations do not
    // show in an open sheet.
    for (const AiConversation &c : items) {
        // The id is copied because c refers to a list element that is gone by the time a row is
        // tapped.
        const QString id = c.id;
        auto *row = new HistoryRow(c, [onPick, id] {
            if (onPick)
                onPick(id);
        });
        m_rows.append(row);
        column->addWidget(row);
    }
}

} // namespace zel
