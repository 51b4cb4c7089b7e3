/*
 * Splits an entry's text into styled runs, decides whether it gets a header, and paints it as one
 * row widget. The runs, the time text and the avatar are set up in the constructor, so a row whose
 * inputs change is replaced, with shows() telling whether that is needed. Measuring and painting
 * share layoutBody(), which caches one text layout per width; the header's texts have a cache of
 * their own, filled while painting. A theme change drops both caches, a change of language just
 * the header's.
 */
#include "screens/meeting/transcript/transcript_line.h"

#include "app_localizations.h"
#include "core/text/bb_code.h"
#include "screens/meeting/captions/caption_line.h"
#include "theme/zel_media_query.h"
#include "widgets/actor_row/zel_date_skeletons.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_paint.h"
#include "zel_localization_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>
#include <QTimer>

#include <cmath>

namespace zel {

namespace {

constexpr qint64 kSameHeaderMs = 120000;
constexpr int kHeaderGap = 16;
constexpr int kPlainGap = 4;
constexpr int kHeaderRow = 20;
constexpr int kDots = 8;
constexpr int kDotsGap = 4;

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// Cuts the text wherever the look may change, then walks the pieces once with `m` at the first
// match that ends after the piece's start. For "hello world" with stable 5 and the search "o w",
// the match covers 4 to 7, the cuts are 0, 4, 5, 7, 11, and the runs are settled, settled match,
// unsettled match, unsettled. An empty text leaves the single cut 0 and so no runs.
QList<TranscriptRun> transcriptSpans(const QString &text, int stable, const QString &foldedSearch)
{
    const int size = int(text.size());
    const int settledEnd = qBound(0, stable, size);
    // Match ranges, left to right, without overlaps.
    QList<std::pair<int, int>> matches;
    if (!foldedSearch.isEmpty()) {
        const QString folded = foldCase(text);
        qsizetype at = 0;
        while ((at = folded.indexOf(foldedSearch, at)) >= 0) {
            matches.append({int(at), int(foldedSearch.size())});
            at += foldedSearch.size();
        }
    }
    // Cut points: the settled end and every match border.
    QList<int> cuts{0, settledEnd, size};
    for (const auto &[start, length] : matches)
        cuts << start << start + length;
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    QList<TranscriptRun> runs;
    int m = 0;
    for (int i = 0; i + 1 < cuts.size(); ++i) {
        const int start = cuts[i];
        const int end = cuts[i + 1];
        if (end <= start)
            continue;
        while (m < matches.size() && matches[m].first + matches[m].second <= start)
            ++m;
        const bool match = m < matches.size() && matches[m].first <= start;
        TranscriptRun run{start, end - start, start < settledEnd, match};
        // Joins neighbours of the same look, so that touching matches become one run: "a" in the
        // settled text "aa" gives one match of length 2.
        if (!runs.isEmpty() && runs.last().settled == run.settled &&
            runs.last().match == run.match) {
            runs.last().length += run.length;
            continue;
        }
        runs << run;
    }
    return runs;
}

// Compares with the line directly before, not with the last one that had a header. Lines of one
// user and kind at 0 s, 100 s and 200 s show just the first header; a gap of exactly 120 s brings
// a new one.
bool transcriptHeaderShown(const TranscriptEntry &entry, const TranscriptEntry *previous)
{
    if (!previous)
        return true;
    return previous->userId != entry.userId || previous->isComment != entry.isComment ||
           entry.timeMs - previous->timeMs >= kSameHeaderMs;
}

QString transcriptPlainText(const QList<TranscriptEntry> &entries)
{
    QString out;
    for (const TranscriptEntry &e : entries) {
        const QTime t = e.time.toLocalTime().time();
        out += QLatin1Char('[') + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute()) +
               QStringLiteral("] ") + e.speaker + QStringLiteral(": ") + e.text + QLatin1Char('\n');
    }
    return out;
}

TranscriptLine::TranscriptLine(TranscriptEntry entry, bool header, QString search, bool mine,
                               QWidget *parent)
    : ZelWidget(parent)
    , m_entry(std::move(entry))
    , m_header(header)
    , m_search(std::move(search))
    , m_mine(mine)
{
    setObjectName(QStringLiteral("TranscriptLine"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The runs use the search trimmed and folded, while m_search keeps it as given for shows() to
    // compare; a search of blanks marks nothing.
    m_runs = transcriptSpans(m_entry.text, m_entry.stable, foldCase(m_search.trimmed()));
    if (m_header) {
        m_avatar = new TranscriptAvatar(m_entry.saId, m_entry.speaker, kAvatar, this);
        m_avatar->move(0, top());
        if (m_entry.time.isValid())
            m_time = ZelDateSkeletons::format(QStringLiteral("jm"), m_entry.time.toLocalTime());
    }
    if (m_entry.partial && !ZelPlatformSettings::instance().disableAnimations()) {
        // The typing dots light one after the other.
        auto *timer = new QTimer(this);
        // The same 300 ms step from which paintEvent() derives the lit dot. The timer just asks
        // for a repaint and holds no animation state; as a child it ends with the row.
        timer->setInterval(300);
        connect(timer, &QTimer::timeout, this, [this] { update(); });
        timer->start();
    }
    retranslate();
}

// Defined here, where QTextLayout is complete: the header merely declares it, and the unique_ptr
// needs the full type to delete it.
TranscriptLine::~TranscriptLine() = default;

bool TranscriptLine::shows(const TranscriptEntry &entry, bool header, const QString &search,
                           bool mine) const
{
    return m_header == header && m_mine == mine && m_search == search && m_entry == entry;
}

QString TranscriptLine::shownName() const
{
    if (m_entry.speaker.isEmpty())
        return {};
    return m_mine ? ZelL10nContext::l10n(this).callNameYou(m_entry.speaker) : m_entry.speaker;
}

int TranscriptLine::top() const
{
    return m_header ? kHeaderGap : kPlainGap;
}

int TranscriptLine::bodyTop() const
{
    return top() + (m_header ? kHeaderRow + 2 : 0);
}

// Room for the 32 px avatar and 12 px beside it, kept on rows without an avatar too, so that the
// texts line up.
int TranscriptLine::bodyLeft() const
{
    return kIndent;
}

// Builds the wrapped layout for a row width and returns its height, reusing the last one while the
// width is the same. heightForWidth() and paintEvent() both come through here, so a row is painted
// with the wrapping it was measured with. The text width is at least 1, so an m_layoutWidth of -1
// forces a rebuild.
double TranscriptLine::layoutBody(int width) const
{
    const int w = qMax(1, width - bodyLeft());
    if (m_layout && m_layoutWidth == w)
        return m_bodyHeight;
    const ZelTextStyle style = zelText().bodyMedium.withHeight(kBodyLineHeight);
    const ZelColor normal = zel().textPrimary;
    m_layout = std::make_unique<QTextLayout>(m_entry.text, style.font());
    QList<QTextLayout::FormatRange> ranges;
    for (const TranscriptRun &run : m_runs) {
        QTextCharFormat format;
        if (run.match) {
            format.setForeground(zel().primary.accent.q());
            format.setFontWeight(600);
        } else {
            format.setForeground(run.settled ? normal.q() : normal.withOpacity(0.55).q());
        }
        ranges.append({run.start, run.length, format});
    }
    // Set before the lines are made, because the heavier weight of matches changes glyph widths
    // and so where lines break.
    m_layout->setFormats(ranges);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    m_layout->setTextOption(option);
    const double lineHeight = style.lineHeight();
    double y = 0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
        y += lineHeight;
    }
    m_layout->endLayout();
    m_layoutWidth = w;
    m_bodyHeight = std::max(y, lineHeight);
    return m_bodyHeight;
}

int TranscriptLine::heightForWidth(int width) const
{
    const double body = layoutBody(width);
    int h = bodyTop() + int(std::ceil(body));
    if (m_entry.partial)
        h += kDotsGap + kDots;
    if (m_header)
        h = qMax(h, top() + kAvatar);
    return h;
}

// Follows the spacing of heightForWidth() without shaping any text; a change there belongs here
// too. 100 characters at width 344 leave 300 px: 700 / 300 rounds up to 3 lines of 19.6 px,
// together 59 px, so 97 with a header and 63 without.
int TranscriptLine::estimateHeight(const TranscriptEntry &entry, bool header, int width)
{
    // About 7 px per character of the body style; one line at least.
    constexpr double kCharWidth = 7.0;
    const double lineHeight = 14 * kBodyLineHeight;
    const int w = qMax(40, width - kIndent);
    const int lines = qMax(1, int(std::ceil(entry.text.size() * kCharWidth / w)));
    int h = (header ? kHeaderGap + kHeaderRow + 2 : kPlainGap) + int(std::ceil(lines * lineHeight));
    if (entry.partial)
        h += kDotsGap + kDots;
    if (header)
        h = qMax(h, kHeaderGap + kAvatar);
    return h;
}

QSize TranscriptLine::sizeHint() const
{
    const int w = width() > 0 ? width() : 340;
    return {w, heightForWidth(w)};
}

// Fonts and colours are part of the layout and the prepared header texts, so both must be built
// again; -1 equals no real width.
void TranscriptLine::applyTheme()
{
    m_layoutWidth = -1;
    m_headerWidth = -1;
    update();
}

// The shown name can hold translated text, so the header is shaped again as well. A row is read as
// "time, name: text", without the time or the name where it has none.
void TranscriptLine::retranslate()
{
    m_pill = ZelL10nContext::l10n(this).transcriptChatBadge();
    m_headerWidth = -1;
    const QString name = shownName();
    QString spoken = name.isEmpty() ? m_entry.text : name + QStringLiteral(": ") + m_entry.text;
    if (m_header && !m_time.isEmpty())
        spoken = m_time + QStringLiteral(", ") + spoken;
    setAccessibleName(spoken);
    update();
}

void TranscriptLine::resizeEvent(QResizeEvent *)
{
    if (m_avatar)
        m_avatar->move(isRightToLeft() ? width() - kAvatar : 0, top());
}

void TranscriptLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = isRightToLeft();
    const int left = bodyLeft();
    const int textWidth = qMax(1, width() - left);
    if (m_header) {
        // Name, time and the chat pill on one row beside the avatar, shaped
        // once per width.
        const ZelTextStyle nameStyle = zelText().labelLarge.withWeight(600);
        const ZelTextStyle small = zelText().labelSmall;
        if (m_headerWidth != width()) {
            m_headerWidth = width();
            // A static text is laid out for the font it is prepared with, so the painter must have
            // that same font set when it is drawn below.
            auto prepare = [](QStaticText &text, const QString &value, const QFont &font) {
                text.setText(value);
                text.setTextFormat(Qt::PlainText);
                text.setPerformanceHint(QStaticText::AggressiveCaching);
                text.prepare(QTransform(), font);
            };
            const QFontMetricsF nameMetrics(nameStyle.font());
            prepare(m_nameText,
                    nameMetrics.elidedText(shownName(), Qt::ElideRight, textWidth * 0.6),
                    nameStyle.font());
            prepare(m_timeText, m_time, small.font());
            prepare(m_pillText, m_pill, small.font());
        }
        double x = 0;
        // Hands out places along the row with 8 px between items, so the calls must come in
        // reading order. At width 344, a 60 px name and a 40 px time land at 44 and 112, or
        // mirrored at 240 and 192.
        auto place = [&](double w) {
            const double at = rtl ? width() - left - x - w : left + x;
            x += w + 8;
            return at;
        };
        const double rowTop = top();
        auto draw = [&](const QStaticText &text, double at, double rowHeight, double y0) {
            p.drawStaticText(QPointF(at, y0 + (rowHeight - text.size().height()) / 2), text);
        };
        p.setFont(nameStyle.font());
        p.setPen(zel().textPrimary.q());
        draw(m_nameText, place(m_nameText.size().width()), kHeaderRow, rowTop);
        if (!m_time.isEmpty()) {
            p.setFont(small.font());
            p.setPen(zel().textSecondary.q());
            draw(m_timeText, place(m_timeText.size().width()), kHeaderRow, rowTop);
        }
        if (showsChatPill()) {
            const double labelW = m_pillText.size().width();
            // 6 px, the 12 px icon, 4 px, the label and 6 px; the label therefore starts at 22.
            const double pillW = labelW + 12 + 12 + 4;
            const QRectF pill(place(pillW), rowTop + 2, pillW, kHeaderRow - 4);
            zelPaintBox(p, pill, pill.height() / 2, zel().primary.accent.withOpacity(0.18));
            const QImage icon =
                ZelIconAssets::render(zelIconPath("material__comment.svg"), 12,
                                      zel().primary.accent.q(), devicePixelRatioF());
            p.drawImage(QPointF(pill.left() + 6, pill.center().y() - 6), icon);
            p.setFont(small.font());
            p.setPen(zel().primary.accent.q());
            draw(m_pillText, pill.left() + 22, pill.height(), pill.top());
        }
    }
    // Must come before the draw, as this call makes sure that m_layout exists for the current
    // width.
    const double body = layoutBody(width());
    const double bodyX = rtl ? 0 : left;
    m_layout->draw(&p, QPointF(bodyX, bodyTop()));
    if (m_entry.partial) {
        // Three dots under the text; the lit one moves unless motion is reduced.
        const bool still = ZelPlatformSettings::instance().disableAnimations();
        // Taken from the clock rather than counted, so that several partial rows light the same
        // dot in step.
        const int lit = still ? 0 : int((QDateTime::currentMSecsSinceEpoch() / 300) % 3);
        const double y = bodyTop() + body + kDotsGap + kDots / 2.0;
        for (int i = 0; i < 3; ++i) {
            const double cx = (rtl ? width() - left - 4 - i * 9 : left + 4 + i * 9);
            p.setPen(Qt::NoPen);
            p.setBrush(zel().textSecondary.withOpacity(i == lit ? 1.0 : 0.35).q());
            p.drawEllipse(QPointF(cx, y), 3, 3);
        }
    }
}

TranscriptLine *transcriptLine(const TranscriptEntry &entry, const TranscriptEntry *previous,
                               const QString &search, qint64 myUserId)
{
    return new TranscriptLine(entry, transcriptHeaderShown(entry, previous), search,
                              entry.userId == myUserId);
}

} // namespace zel
