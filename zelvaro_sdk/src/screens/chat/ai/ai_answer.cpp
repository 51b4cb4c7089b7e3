/*
 * Shows one assistant answer as a card: header, steps pill with its optional list, stall notice,
 * text and action row. AiAnswer keeps the data it was given plus its own m_expanded and m_rating,
 * and rebuild() makes the card's body anew from these. New data, a theme or language change, a tap
 * on the pill and a rating all lead there, so the parts hold no state that has to be carried over.
 * Whether the reply is running, stalled or finished decides which parts appear. Taps inside the
 * body come back through guarded pointers to the card, because a tap may replace the very widget
 * it came from.
 */
#include "screens/chat/ai/ai_answer.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/text/bb_code.h"
#include "screens/chat/ai/ai_markdown_text.h"
#include "screens/chat/ai/ai_visuals.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/media_viewer/platform_share.h"
#include "zel_button_accessible.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {

constexpr int kAvatar = 28;
constexpr int kGap = 8;
constexpr int kStepIndent = 12;

void paintProgress(QPainter &p, const QRectF &box, const QColor &color)
{
    // A three-quarter ring: the progress mark (still, so frames cost nothing).
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree. The arc starts at twelve o'clock and sweeps 270
    // degrees clockwise to nine o'clock, leaving the upper left quarter open.
    p.drawArc(box.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
}

void paintMark(QPainter &p, const QRectF &box, bool running, const QColor &color)
{
    if (running)
        paintProgress(p, box, color);
    else
        aiPaintIcon(p, "interface__check.svg", box, color);
}

// The button has no parent yet; the layout it is added to gives it one, so a caller has to add it.
// Its colour is fixed here, which works because a theme change rebuilds the card and makes a new
// button.
QToolButton *textButton(const QString &name, const QString &text, const QColor &color,
                        std::function<void()> onTap)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    // The theme's colour, not the style's default (unreadable on the dark page).
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: "
                                    "transparent; padding: 4px 8px; }")
                         .arg(color.name(QColor::HexArgb)));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QToolButton::clicked, b, [onTap] {
        if (onTap)
            onTap();
    });
    return b;
}

// The small outlined "Stopped" pill of a canceled answer.
class StoppedPill : public ZelWidget
{
public:
    explicit StoppedPill(QString text)
        : m_text(std::move(text))
    {
        setObjectName(QStringLiteral("aiStoppedPill"));
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        // Leaves 8 on each side of the text: a text 40 wide gives a pill of 56 by 20.
        const QFontMetrics fm(zelText().labelSmall.font());
        return {fm.horizontalAdvance(m_text) + 16, 20};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZelColor color = zel().palette(4).accent;
        // The half-pixel inset puts the middle of the 1-wide outline on pixel centres, so it is
        // neither blurred over two rows nor clipped at the edge.
        zelPaintBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                    zel().transparent, color, 1.0);
        p.setFont(zelText().labelSmall.font());
        p.setPen(color.q());
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The cloud-off icon of the stall notice.
class NoticeIcon : public ZelWidget
{
public:
    NoticeIcon() { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        aiPaintIcon(p, "files__cloud_off.svg", QRectF(rect()), zel().palette(4).accent.q());
    }
};

} // namespace

// ---- steps pill ----------------------------------------------------------

AiStepsPill::AiStepsPill(QString label, bool running, bool expandable, bool expanded,
                         std::function<void()> onToggle, QWidget *parent)
    : ZelWidget(parent)
    , m_label(std::move(label))
    , m_running(running)
    , m_expandable(expandable)
    , m_expanded(expanded)
{
    // Label, running mark and expanded state are set once here; AiAnswer makes a new pill when one
    // of them changes.
    setObjectName(QStringLiteral("aiStepsPill"));
    setMinimumHeight(kMinHeight);
    // Maximum lets the pill become narrower than its hint but not wider; paintEvent() then elides
    // the label.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_label);
    // A button that opens and closes the step list while there are steps;
    // before the first step it only says what the assistant is doing.
    zelReportAsButton(this, expandable, expandable ? std::optional<bool>(expanded) : std::nullopt);
    if (expandable) {
        setTapAction(std::move(onToggle));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
}

QSize AiStepsPill::sizeHint() const
{
    const QFontMetrics fm(zelText().labelMedium.font());
    const int chevron = m_expandable ? 16 + 6 : 0;
    // From the leading edge: margin 12, mark 14, gap 8, label, 8 spare, chevron with its gap 22,
    // margin 12. A label 100 wide gives 176, or 154 without chevron. paintEvent() divides the
    // width by the same numbers, so the two must change together.
    return {12 + 14 + 8 + fm.horizontalAdvance(m_label) + 8 + chevron + 12, kMinHeight};
}

void AiStepsPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    const QRectF r = QRectF(rect());
    QPainterPath pill;
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(pill, aiGradient(this, r, true));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double mid = r.height() / 2;
    // Right-to-left layouts mirror the parts by hand. In a pill 176 wide with a chevron, the mark
    // sits at 12 or, mirrored, at 150, and the text starts at 34 either way.
    const QRectF mark(rtl ? r.right() - 12 - 14 : 12, mid - 7, 14, 14);
    paintMark(p, mark, m_running, c.primary.accent.q());
    const int chevron = m_expandable ? 16 + 6 : 0;
    // What remains for the label after the fixed parts: at a width of 176 with chevron that is
    // 108, the label's 100 plus the 8 spare from sizeHint().
    const QRectF text(rtl ? 12 + chevron : 12 + 14 + 8, 0, r.width() - 12 - 14 - 8 - chevron - 12,
                      r.height());
    p.setFont(zelText().labelMedium.font());
    p.setPen(c.textStrong.q());
    const QFontMetrics fm(p.font());
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               fm.elidedText(m_label, Qt::ElideRight, int(text.width())));
    if (m_expandable) {
        const QRectF box(rtl ? 12 : r.right() - 12 - 16, mid - 8, 16, 16);
        p.save();
        // Rotates about the icon's own centre, so the down arrow points up in place. The save and
        // restore around it keep the rotation from reaching anything painted later.
        if (m_expanded) {
            p.translate(box.center());
            p.rotate(180);
            p.translate(-box.center());
        }
        aiPaintIcon(p, "arrow__arrow_down_2.svg", box, c.textSecondary.q());
        p.restore();
    }
}

// ---- step row ------------------------------------------------------------

AiStepRow::AiStepRow(const AiStep &step, bool current, QWidget *parent)
    : ZelWidget(parent)
    , m_current(current)
{
    setObjectName(QStringLiteral("aiStepRow"));
    // Main text and detail are stored apart as well as joined, because paintEvent() colours them
    // differently. Text "Search", subtitle "web" and count 3 give "Search · web ×3"; a count of 1
    // is not shown.
    m_main = bbCodeToPreview(step.text);
    const QString subtitle = bbCodeToPreview(step.subtitle);
    if (!step.subtitle.isEmpty())
        m_detail += QStringLiteral(" · ") + subtitle;
    if (step.count > 1)
        m_detail += QStringLiteral(" ×") + QLocale().toString(step.count);
    m_text = m_main + m_detail;
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

namespace {

// Up to two lines of the text in the width, the second elided.
QStringList twoLines(const QString &text, const QFont &font, int width)
{
    // The layout only finds where the lines break. If two lines do not hold the whole text, the
    // second is made again from everything after the first and elided; otherwise it stays as
    // broken.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A row narrower than its mark and gap gives a width of zero or less, which is raised to
        // 1.
        line.setLineWidth(std::max(1, width));
        const QString part = text.mid(line.textStart(), line.textLength());
        lines << part;
    }
    layout.endLayout();
    if (lines.size() == 2) {
        const qsizetype used = lines.at(0).size() + lines.at(1).size();
        if (used < text.size())
            lines[1] = QFontMetrics(font).elidedText(text.mid(lines.at(0).size()), Qt::ElideRight,
                                                     std::max(1, width));
    }
    // Trimming waits until here because the untrimmed lengths above serve as positions in the
    // text. It removes the space left at a line break.
    for (QString &l : lines)
        l = l.trimmed();
    return lines;
}

} // namespace

int AiStepRow::heightForWidth(int width) const
{
    const QFont font = zelText().bodyMedium.font();
    // Breaks the text at the same width as paintEvent(), so the height reserved matches the lines
    // drawn. With a line height of 20, two lines need 40 + 4 = 44; a single line still leaves room
    // for the mark.
    const int lines = std::max<int>(1, int(twoLines(m_text, font, width - kMark - 8).size()));
    return std::max(kMark + 4, int(std::ceil(lines * zelText().bodyMedium.lineHeight())) + 4);
}

QSize AiStepRow::sizeHint() const
{
    // Before the first layout the row has no width, so 320 stands in to give a usable height.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

void AiStepRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double lineHeight = zelText().bodyMedium.lineHeight();
    // Centred on the first line rather than on the row, so the mark stays beside the start of a
    // two-line text.
    const QRectF mark(rtl ? width() - kMark : 0, 2 + (lineHeight - kMark) / 2, kMark, kMark);
    paintMark(p, mark, m_current, m_current ? c.primary.accent.q() : c.textSecondary.q());
    const QFont font = zelText().bodyMedium.font();
    p.setFont(font);
    const int textWidth = width() - kMark - 8;
    const QStringList lines = twoLines(m_text, font, textWidth);
    double y = 2;
    qsizetype offset = 0;
    for (const QString &line : lines) {
        const QRectF box(rtl ? 0 : kMark + 8, y, textWidth, lineHeight);
        // The step's own text strong when current, the rest muted.
        const qsizetype mainLeft = std::max<qsizetype>(0, m_main.size() - offset);
        const QString main = line.left(mainLeft);
        const QString rest = line.mid(main.size());
        const QFontMetrics fm(font);
        const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        p.setPen(m_current ? c.textStrong.q() : c.textSecondary.q());
        p.drawText(box, align, main);
        p.setPen(c.textSecondary.q());
        const double advance = fm.horizontalAdvance(main);
        // The detail starts where the main text ended: the left edge moves in by its width, or the
        // right edge in a right-to-left layout.
        p.drawText(box.adjusted(rtl ? 0 : advance, 0, rtl ? -advance : 0, 0), align, rest);
        // The extra 1 counts the space that twoLines() trimmed at the break.
        offset += line.size() + 1;
        y += lineHeight;
    }
}

// ---- action --------------------------------------------------------------

AiActionButton::AiActionButton(const char *icon, QString tooltip, bool selected,
                               std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(icon)
    , m_selected(selected)
{
    // The button shows only an icon, so the tooltip text also serves as its name for screen
    // readers.
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setTapAction(std::move(onTap));
}

void AiActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    if (m_selected)
        zelPaintBox(p, QRectF(rect()), 8, c.primary.subtle);
    aiPaintIcon(p, m_icon, QRectF(8, 8, 16, 16),
                m_selected ? c.primary.accent.q() : c.textSecondary.q());
}

// ---- the card ------------------------------------------------------------

AiAnswer::AiAnswer(AiAnswerData data, QWidget *parent)
    : ZelWidget(parent)
    , m_data(std::move(data))
{
    setObjectName(QStringLiteral("AiAnswer"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The outer layout holds a single child, m_body, which rebuild() swaps as a whole.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    rebuild();
}

void AiAnswer::setData(AiAnswerData data)
{
    // Only the data is replaced. The opened step list and the rating belong to the card and
    // survive, so an update during a running reply does not fold the list.
    m_data = std::move(data);
    rebuild();
}

bool AiAnswer::running() const
{
    // A reply in progress is either running or stalled, and a finished one is neither. A stalled
    // reply therefore loses the progress ring and the stop control and gets the notice with the
    // refresh button instead.
    return m_data.reply.inProgress && m_data.health != AiReplyHealth::stalled;
}

bool AiAnswer::stalled() const
{
    return m_data.reply.inProgress && m_data.health == AiReplyHealth::stalled;
}

QString AiAnswer::plainText(const QString &text)
{
    // Only the [md] markers are removed and [br] turned into a line break: "[md]Hi[br]there[/md]"
    // becomes "Hi" and "there" on two lines. Other markup stays in the text.
    static const QRegularExpression md(QStringLiteral("\\[/?md\\]"));
    QString plain = text;
    plain.remove(md);
    plain.replace(QStringLiteral("[br]"), QStringLiteral("\n"));
    return plain.trimmed();
}

int AiAnswer::heightForWidth(int width) const
{
    return m_column->heightForWidth(width);
}

void AiAnswer::applyTheme()
{
    // Colours and fonts are fixed in the palettes and style sheets of the parts when these are
    // made, so a new theme needs new parts.
    rebuild();
}

void AiAnswer::retranslate()
{
    rebuild();
}

void AiAnswer::rebuild()
{
    // The old parts may be running the tap that asked for this: they go later.
    if (m_body) {
        // Hidden and taken out of the layout at once, so that the old body neither shows nor adds
        // height next to the new one while its deletion is pending.
        m_body->hide();
        m_column->removeWidget(m_body);
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("aiAnswerBody"));
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kGap);
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const ZelColors &c = zel();
    const bool isRunning = running();
    const bool showStop = isRunning && m_data.control != AiReplyControl::none;

    // Header.
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("aiAnswerHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    row->addWidget(new AiAvatar(kAvatar));
    auto *title = new QLabel(l10n.aiAssistant());
    title->setObjectName(QStringLiteral("aiAnswerTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(zelText().titleSmall.font());
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, c.textStrong.q());
    title->setPalette(pal);
    row->addWidget(title);
    if (m_data.reply.canceled)
        row->addWidget(new StoppedPill(l10n.aiStopped()));
    row->addStretch(1);
    if (showStop) {
        // While a stop is under way a plain label takes the button's place, so it cannot be tapped
        // a second time.
        if (m_data.control == AiReplyControl::stopping) {
            auto *stopping = new QLabel(l10n.aiStopping());
            stopping->setObjectName(QStringLiteral("aiStoppingLabel"));
            stopping->setTextFormat(Qt::PlainText);
            stopping->setFont(zelText().labelMedium.font());
            QPalette muted = stopping->palette();
            muted.setColor(QPalette::WindowText, c.textSecondary.q());
            stopping->setPalette(muted);
            row->addWidget(stopping);
        } else {
            row->addWidget(textButton(QStringLiteral("aiStopButton"), l10n.aiStop(),
                                      c.primary.accent.q(), m_data.onStop));
        }
    }
    col->addWidget(header);

    // Steps pill and list.
    const QList<AiStep> &steps = m_data.reply.steps;
    // A running reply has a pill even before its first step; a reply that ended without steps has
    // none. With steps A and B, the running pill shows B, the latest, and the later one shows the
    // count, 2.
    if (!steps.isEmpty() || isRunning) {
        QString label;
        if (isRunning)
            label = steps.isEmpty() ? l10n.aiThinking() : bbCodeToPreview(steps.last().text);
        else
            label = l10n.aiStepsDone(int(steps.size()));
        const QPointer<AiAnswer> self(this);
        auto *pill = new AiStepsPill(label, isRunning, !steps.isEmpty(), m_expanded, [self] {
            if (self)
                self->toggleExpanded();
        });
        col->addWidget(pill, 0, Qt::AlignLeading);
        // m_expanded can still be true from earlier data when the new data has no steps, so both
        // are checked.
        if (m_expanded && !steps.isEmpty()) {
            auto *list = new QWidget;
            list->setObjectName(QStringLiteral("aiStepList"));
            auto *lines = new QVBoxLayout(list);
            lines->setContentsMargins(kStepIndent, 0, 0, 0);
            lines->setSpacing(4);
            // Only the last step of a running reply counts as current and gets the ring; the
            // others get the check mark, as do all steps once the reply no longer runs.
            for (int i = 0; i < steps.size(); ++i)
                lines->addWidget(new AiStepRow(steps.at(i), isRunning && i == steps.size() - 1));
            col->addWidget(list);
        }
    }

    // Stall notice.
    if (stalled()) {
        auto *notice = new QWidget;
        notice->setObjectName(QStringLiteral("aiStallNotice"));
        auto *line = new QHBoxLayout(notice);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(kGap);
        line->addWidget(new NoticeIcon);
        auto *text = new QLabel(l10n.aiNoUpdates());
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(zelText().bodySmall.font());
        QPalette notePalette = text->palette();
        notePalette.setColor(QPalette::WindowText, c.textSecondary.q());
        text->setPalette(notePalette);
        // The stretch gives the text the width left beside icon and button, within which it wraps.
        line->addWidget(text, 1);
        line->addWidget(textButton(QStringLiteral("aiRefreshButton"), l10n.aiRefresh(),
                                   c.primary.accent.q(), m_data.onRefresh));
        col->addWidget(notice);
    }

    // The text.
    const bool hasText = !m_data.text.trimmed().isEmpty();
    if (hasText)
        col->addWidget(new AiMarkdownText(m_data.text));

    // Actions.
    if (!m_data.reply.inProgress && hasText) {
        auto *actions = new QWidget;
        actions->setObjectName(QStringLiteral("aiActions"));
        auto *line = new QHBoxLayout(actions);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        const QPointer<AiAnswer> self(this);
        // The helper itself borrows the local variables and is used only in this block. The tap
        // handler inside it runs much later, so it holds its own copies of the action and the
        // guarded pointer.
        auto add = [&](const char *name, const char *icon, const QString &tip, bool selected,
                       std::function<void(AiAnswer &)> act) {
            auto *b = new AiActionButton(icon, tip, selected, [self, act] {
                if (self)
                    act(*self);
            });
            b->setObjectName(QLatin1String(name));
            line->addWidget(b);
        };
        add("aiActionCopy", "files__copy.svg", l10n.aiCopy(), false, &AiAnswer::copy);
        add("aiActionShare", "communication__share_1.svg", l10n.aiShare(), false, &AiAnswer::share);
        // Offered only when the owner supplied a handler; without one the button would do nothing.
        if (m_data.onRetry)
            add("aiActionRetry", "interface__restart.svg", l10n.aiRetry(), false, &AiAnswer::retry);
        // The rating is 1 for good, -1 for bad and 0 for none, so at most one of the two buttons
        // is highlighted.
        add("aiActionGood", "custom_icons__thumb_up.svg", l10n.aiGood(), m_rating == 1,
            [](AiAnswer &a) { a.rate(1); });
        add("aiActionBad", "custom_icons__thumb_down.svg", l10n.aiBad(), m_rating == -1,
            [](AiAnswer &a) { a.rate(-1); });
        line->addStretch(1);
        col->addWidget(actions);
    }
    m_column->addWidget(m_body);
    // At once, not on the layout's next turn: no frame without the card's parts.
    if (isVisible())
        m_body->show();
    // The new parts may need another height, so the parent layout is told to ask heightForWidth()
    // again.
    updateGeometry();
}

void AiAnswer::toggleExpanded()
{
    // Without steps there is no list to open, so the state is left alone and does not spring open
    // with the first step.
    if (m_data.reply.steps.isEmpty())
        return;
    m_expanded = !m_expanded;
    rebuild();
}

void AiAnswer::copy()
{
    // The clipboard gets the text without its markers, the same form that share() hands on.
    QGuiApplication::clipboard()->setText(plainText(m_data.text));
    ZelAnalytics::instance().track(ZelEvents::aiAnswerAction(QStringLiteral("copy")));
    if (isVisible())
        AppToast::toast(this, ZelL10nContext::l10n(this).aiCopied());
}

void AiAnswer::share()
{
    // Recorded before the share begins, so the event counts the tap and not a completed share.
    ZelAnalytics::instance().track(ZelEvents::aiAnswerAction(QStringLiteral("share")));
    detached(sharePlainText(plainText(m_data.text)), QStringLiteral("ai_answer_share"));
}

void AiAnswer::retry()
{
    ZelAnalytics::instance().track(ZelEvents::aiAnswerAction(QStringLiteral("retry")));
    if (m_data.onRetry)
        m_data.onRetry();
}

void AiAnswer::rate(int value)
{
    // Tapping the active rating takes it back: from 1, good leads to 0 without an event or thanks,
    // while bad leads straight to -1 and is recorded as "down".
    m_rating = m_rating == value ? 0 : value;
    if (m_rating != 0) {
        ZelAnalytics::instance().track(ZelEvents::aiAnswerAction(
            m_rating == 1 ? QStringLiteral("up") : QStringLiteral("down")));
        if (isVisible())
            AppToast::toast(this, ZelL10nContext::l10n(this).aiThanks());
    }
    // Comes last and also runs when a rating is withdrawn, as the highlight is set only when the
    // buttons are made. The tapped button is among the parts replaced here, which works because
    // rebuild() defers their deletion.
    rebuild();
}

} // namespace zel
