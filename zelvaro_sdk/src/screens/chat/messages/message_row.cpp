/*
 * Measures one chat message, places its child parts and handles its input. The constructor creates
 * the parts; geometryFor() measures them for a width and keeps that one result, which sizing,
 * child placement and hit testing all read. Rectangles are worked out left to right and mirrored
 * by visual() for right-to-left layouts. A change of theme, language, direction or part size drops
 * the kept result, so the next reader measures again. Menus are made on demand, and visibility is
 * reported from a later turn of the event loop.
 */
#include "message_row.h"

#include "message_row_metrics.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "has_rich_formatting.h"
#include "message_avatar.h"
#include "message_menu.h"
#include "message_row_accessible.h"
#include "quick_action_menu.h"
#include "status_sending_timer.h"
#include "utils/detached.h"
#include "widgets/attachments/attachment_preview.h"
#include "widgets/attachments/attachments_list.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/rich_text/open_rich_text_link.h"
#include "widgets/zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <atomic>
#include <cmath>

namespace zel {

// The box's width alone sets the size the icon is rendered at, and its top left where it goes. An
// icon that renders to a null image draws nothing.
void message_row::paintIcon(QPainter &p, const QString &path, const QRectF &box,
                            const QColor &color)
{
    const QImage image =
        ZelIconAssets::render(path, box.width(), color, p.device()->devicePixelRatioF());
    if (!image.isNull())
        p.drawImage(box.topLeft(), image);
}

using namespace message_row;

namespace {
// Counts the layouts made by all rows together, that is the calls of geometryFor() its kept result
// could not answer.
std::atomic<quint64> g_geometries{0};

QString readGlyph()
{
    return zelIconPath("custom_icons__read_all.svg");
}
QString sentGlyph()
{
    return zelIconPath("interface__check.svg");
}

// The rating as the record holds it, fractions kept (a star is filled when
// the rating passes the one before it); between 0 and 5.
double ratingOf(const ZelReaction &reaction)
{
    const auto it = reaction.data.find("rating");
    if (it == reaction.data.end() || !it->is_number())
        return 0;
    const double rating = it->get<double>();
    // NaN has to be caught before the clamp, which would let it through; infinities become 0 here
    // as well.
    return std::isfinite(rating) ? std::clamp(rating, 0.0, 5.0) : 0.0;
}

// The height a child part wants at a width.
int partHeight(const QWidget *part, int width)
{
    const int wanted =
        part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
    // A widget cannot be made lower than its minimum or higher than its maximum height, so the
    // layout reserves what the part will really take: a wish of 30 with a minimum of 50 gives 50.
    return std::clamp(std::max(wanted, part->minimumHeight()), 0, part->maximumHeight());
}

} // namespace

// Creates the child parts and runs the AI card and form factories. Text, attachments, parent
// block, card and form belong to comment rows; view and rating rows skip them. Plain text is not
// laid out here but by ensureText(), once a width is known.
MessageRow::MessageRow(ZelReaction reaction, MessageSettings settings, Kind kind, Options options,
                       QWidget *parent)
    : ZelWidget(parent)
    , m_reaction(std::move(reaction))
    , m_settings(std::move(settings))
    , m_kind(kind)
    , m_options(std::move(options))
{
    installMessageRowAccessibility();
    setObjectName(QStringLiteral("MessageRow-") + m_reaction.id);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tells layouts that the height follows from the width, so they ask heightForWidth() and do
    // not rely on the size hint alone.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    switch (m_reaction.type) {
    case ReactionType::sign:
        m_chipText = l10n.messageStatusSigned();
        m_chipPalette = 6;
        break;
    case ReactionType::done:
        m_chipText = l10n.messageStatusDone();
        m_chipPalette = 3;
        break;
    case ReactionType::reject:
        m_chipText = l10n.messageStatusRejected();
        m_chipPalette = 5;
        break;
    case ReactionType::freeze:
        m_chipText = l10n.messageStatusFrozen();
        m_chipPalette = 6;
        break;
    default:
        break;
    }
    m_rating = ratingOf(m_reaction);
    if (m_kind == Kind::comment) {
        m_parent = MessageParent::of(m_reaction);
        if (m_options.aiAnswer)
            m_aiCard = m_options.aiAnswer();
        // An AI card takes the place of the description, and a description of blanks alone counts
        // as none.
        if (!m_aiCard && !m_reaction.description.trimmed().isEmpty()) {
            m_rich = hasRichFormatting(m_reaction.description);
            if (m_rich)
                m_richView = new DetailsContent(m_reaction.description.trimmed(), true, this);
        }
        if (!m_reaction.attachments.isEmpty())
            m_grid = new AttachmentsList(m_reaction.attachments, this);
        if (m_parent) {
            if (const Attachment *a = m_parent->preview())
                m_parentPreview = new AttachmentPreview(AttachmentsList::addressOf(*a), a->type,
                                                        MessageParent::kPreviewSize);
            if (m_parentPreview) {
                m_parentPreview->setParent(this);
                // Taps on the preview fall through to the row, so they hit the parent block and
                // jump to the parent like taps on its text.
                m_parentPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
        }
        if (m_options.smartForm)
            m_smartForm = m_options.smartForm();
        if (m_aiCard)
            m_aiCard->setParent(this);
        // With a parent the part is deleted along with the row. For a form from the store this is
        // the holder, which returns the kept panel to the shelf as it goes.
        if (m_smartForm)
            m_smartForm->setParent(this);
    }
    // Later messages of a group get no avatar object, but geometryFor() still keeps the column
    // free for them.
    if (m_kind != Kind::view && m_settings.showAuthor && m_settings.firstInGroup)
        m_avatar = new MessageAvatar(m_reaction.user.saId, kAvatar, this);
    setAccessibleName(authorLabel());
    if (m_kind != Kind::view && m_reaction.status == ReactionStatus::sending)
        startSendingClock();
}

void MessageRow::startSendingClock()
{
    // Only the clock's box is repainted while it turns (see paintEvent).
    m_sendingClock = new QVariantAnimation(this);
    m_sendingClock->setStartValue(0.0);
    m_sendingClock->setEndValue(1.0);
    m_sendingClock->setDuration(StatusSendingTimer::kPeriodMs);
    m_sendingClock->setLoopCount(-1);
    connect(m_sendingClock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double progress = v.toDouble();
        if (progress == m_sendingProgress)
            return;
        m_sendingProgress = progress;
        // A row that is hidden or has no width is skipped, as finding the clock's box would cost a
        // layout for nothing.
        if (isVisible() && width() > 0)
            update(statusIndicatorRect());
    });
    m_sendingClock->start();
}

bool MessageRow::isSendingClockTurning() const
{
    return m_sendingClock && m_sendingClock->state() == QAbstractAnimation::Running;
}

QRect MessageRow::indicatorRect(const Geometry &g) const
{
    // No indicator without a footer (view rows and rows with an AI card), where the retry chip
    // stands instead, or for a status that has no glyph.
    if (g.footer.isEmpty() || hasRetryChip() || statusGlyph().isEmpty())
        return {};
    // QRect::right() is one less than left plus width, hence the + 1: a footer from 10 with width
    // 100 has right() 109, and the box must end at 110.
    return visual(QRect(g.footer.right() + 1 - kIndicator, g.footer.top(), kIndicator, kIndicator));
}

QRect MessageRow::statusIndicatorRect() const
{
    return indicatorRect(geometryFor(width()));
}

MessageRow::~MessageRow() = default;

QString MessageRow::sendingClockGlyph()
{
    // Not an icon path like the other two glyphs. Being non-empty, it makes the layout reserve the
    // indicator's room while the message is being sent.
    return QStringLiteral("sending_clock");
}

quint64 MessageRow::geometriesMade()
{
    return g_geometries.load();
}

bool MessageRow::showsText() const
{
    return m_kind == Kind::comment && !m_aiCard && !m_reaction.description.trimmed().isEmpty();
}

bool MessageRow::showsNick() const
{
    return m_kind != Kind::view && m_settings.firstInGroup && m_settings.showAuthor;
}

ZelColor MessageRow::statusChipColor() const
{
    // Index 0 means that the message has no status chip; the constructor sets another index
    // together with the chip's text.
    return m_chipPalette ? zel().palette(m_chipPalette).accent : ZelColor();
}

QString MessageRow::parentLine() const
{
    return m_parent ? m_parent->line(ZelL10nContext::l10n(this)) : QString();
}

QString MessageRow::authorLabel() const
{
    return m_settings.isMine ? ZelL10nContext::l10n(this).messageAuthorYou() : m_reaction.user.nick;
}

QString MessageRow::viewText() const
{
    return ZelL10nContext::l10n(this).messageViewed(m_reaction.user.nick);
}

QString MessageRow::ratingLabel() const
{
    return ZelL10nContext::l10n(this).messageRating(QLocale().toString(m_rating));
}

int MessageRow::filledStars() const
{
    int n = 0;
    // Star k is filled when the rating is above k - 1: 3.2 passes 0, 1, 2 and 3 and fills four
    // stars, while 3.0 fills three.
    for (int k = 1; k <= 5; ++k)
        if (m_rating > k - 1)
            ++n;
    return n;
}

// Stars count from 1, so the first has offset 0 and the third stands two star-and-gap steps
// further on. The result is empty for rows that have no stars.
QRect MessageRow::starRect(int k) const
{
    const Geometry &g = geometryFor(width());
    if (g.stars.isEmpty())
        return {};
    const int offset = (k - 1) * (kStar + kStarGap);
    return visual(QRect(g.stars.left() + offset, g.stars.top(), kStar, kStar));
}

QString MessageRow::timeText() const
{
    return QDateTime::fromSecsSinceEpoch(m_reaction.createdAt)
        .toLocalTime()
        .toString(QStringLiteral("HH:mm"));
}

bool MessageRow::hasRetryChip() const
{
    return m_kind != Kind::view && m_reaction.status == ReactionStatus::failed;
}

QString MessageRow::statusGlyph() const
{
    switch (m_reaction.status) {
    case ReactionStatus::read:
        return readGlyph();
    case ReactionStatus::sent:
        return sentGlyph();
    case ReactionStatus::sending:
        return sendingClockGlyph();
    default:
        return {};
    }
}

QString MessageRow::statusLabel() const
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    switch (m_reaction.status) {
    case ReactionStatus::read:
        return l10n.messageRead();
    case ReactionStatus::sent:
        return l10n.messageSent();
    case ReactionStatus::sending:
        return l10n.messageSending();
    case ReactionStatus::failed:
        // Also the text of the retry chip, whose width geometryFor() measures from this label.
        return l10n.commonRetry();
    default:
        return {};
    }
}

void MessageRow::ensureText() const
{
    // Rich text has its own child view, and an AI card replaces the text, so neither needs a plain
    // layout. The object is dropped on a change of theme or direction because it is built with the
    // link colour, font and direction of its time.
    if (m_text || !showsText() || m_rich)
        return;
    const ZelColors &c = zel();
    m_text = std::make_unique<MessageText>(m_reaction.description, ZelLinkStyle{c.primary.accent},
                                           zelText().bodyLarge.font(), layoutDirection());
}

// Measures all parts at the widest bubble allowed, derives the bubble's width from the widest
// part, then stacks the rectangles from top to bottom. A single result is kept, for the last width
// asked. The returned reference is to that object, so a call with another width overwrites it and
// a reset ends it: do not hold the reference across either.
const MessageRow::Geometry &MessageRow::geometryFor(int width) const
{
    if (m_geometry && m_geometry->width == width)
        return *m_geometry;
    ++g_geometries;
    // What is measured now holds for this theme until another one comes.
    const ZelThemeData *theme = &ZelThemeContext::theme(this);
    // The text object carries the old theme's font and link colour, so it goes before anything is
    // measured with the new one.
    if (m_styledWith != theme) {
        m_text.reset();
        m_styledWith = theme;
    }
    if (!m_geometry)
        m_geometry = std::make_unique<Geometry>();
    Geometry &g = *m_geometry;
    g = Geometry();
    g.width = width;
    const ZelTextTheme &type = zelText();
    int y = 0;
    if (m_options.newMessagesAbove) {
        g.separator = QRect(0, 0, width, kSeparatorHeight);
        y = kSeparatorHeight;
    }
    // A view row is one centred pill, no wider than the row. It returns early and leaves bubble,
    // footer and avatar empty, which is what the other methods test for.
    if (m_kind == Kind::view) {
        y += kInGroupSpace;
        const QFontMetrics fm(type.labelMedium.font());
        const int w = std::min(width, fm.horizontalAdvance(viewText()) + 24);
        g.pill = QRect((width - w) / 2, y, w, kPillHeight);
        g.height = y + kPillHeight + kInGroupSpace;
        return g;
    }
    y += m_settings.firstInGroup ? kGroupSpace : kInGroupSpace;
    // Reserved for each message that shows its author, first in its group or not, so that the
    // bubbles of a group line up.
    const int avatarColumn = m_settings.showAuthor ? kAvatar + kAvatarGap : 0;
    // The smallest of the three limits wins: a share of the row, a fixed maximum, and what the
    // avatar column leaves. The floor of 1 keeps the width positive in a very narrow row.
    const int maxBubble =
        std::max(1, std::min({int(width * kBubbleShare), kMaxBubble, width - avatarColumn}));
    const int inner = std::max(1, maxBubble - 2 * kPadH);

    // Natural widths and heights of the parts at the widest bubble.
    int natural = 0;
    QList<std::pair<QRect *, QSize>> parts; // top to bottom
    const bool nick = showsNick() && !m_aiCard;
    int nickWidth = 0, parentWidth = 0, headerHeight = 0;
    if (nick || m_parent) {
        const QFontMetrics title(type.titleSmall.font());
        // Beside a parent block the name may take at most 45% of the inner width, 90 of 200 px for
        // example, so that a long name cannot push the block out.
        const int nickCap = m_parent ? int(inner * 0.45) : inner;
        if (nick)
            nickWidth = std::min(nickCap, title.horizontalAdvance(m_reaction.user.nick) + 2);
        if (m_parent) {
            const QFontMetrics small(type.bodySmall.font());
            g.parentLine = parentLine();
            // The room the parent block needs besides its text: the icon's width plus 20 px, or
            // plus 44 px with a preview. placeChildren() repeats the same offsets to place the
            // preview, so the two must change together.
            const int fixed =
                8 + kIndicator + 4 + (m_parentPreview ? MessageParent::kPreviewSize + 4 : 0) + 8;
            parentWidth = std::min(inner - (nick ? nickWidth + 8 : 0),
                                   fixed + small.horizontalAdvance(g.parentLine));
        }
        headerHeight = m_parent ? kParentHeight : kNickHeight;
        natural = nickWidth + (nick && m_parent ? 8 : 0) + parentWidth;
    }
    QSize grid, chip, text, form, ai, stars;
    if (m_grid) {
        const int n = int(m_reaction.attachments.size());
        // A row of n tiles takes n tiles and n - 1 gaps, so one gap is added to the width before
        // dividing. If a tile were 60 and a gap 8, a width of 196 would hold (196 + 8) / 68 = 3
        // tiles.
        const int perRow =
            std::max(1, (inner + kTileGap) / (AttachmentsList::kTileSize + kTileGap));
        const int w = std::min(n, perRow) * (AttachmentsList::kTileSize + kTileGap) - kTileGap;
        grid = QSize(std::min(w, inner), m_grid->heightForWidth(std::min(w, inner)));
    }
    if (!m_chipText.isEmpty()) {
        const QFontMetrics fm(type.labelMedium.font());
        chip = QSize(fm.horizontalAdvance(m_chipText) + 16, kChipHeight);
    }
    // The card is as wide as the widest bubble and rich text takes the full inner width, while
    // plain text reports its natural width, which lets a short message have a narrow bubble.
    if (m_aiCard) {
        const int h = partHeight(m_aiCard, maxBubble);
        ai = QSize(maxBubble, h);
    } else if (m_richView) {
        text = QSize(inner, m_richView->heightForWidth(inner));
    } else if (showsText()) {
        ensureText();
        m_text->layoutFor(inner);
        text = QSize(m_text->naturalWidth(), m_text->height());
    }
    if (m_smartForm) {
        const int h = partHeight(m_smartForm, inner);
        form = QSize(inner, h);
    }
    if (m_kind == Kind::rating)
        stars = QSize(5 * kStar + 4 * kStarGap, kStar);
    // The card's size is missing here on purpose of the layout: with a card the row returns below,
    // before the natural width is used.
    for (const QSize &s : {grid, chip, text, form, stars})
        natural = std::max(natural, s.width());

    // The footer: time and delivery indicator (or the retry chip).
    int footerWidth = timeLabel(type.labelSmall.font()).width - 1;
    int retryWidth = 0;
    if (hasRetryChip()) {
        QFont bold = type.labelSmall.font();
        bold.setWeight(QFont::DemiBold);
        retryWidth = kRetryIcon + 4 + QFontMetrics(bold).horizontalAdvance(statusLabel());
        footerWidth += 6 + retryWidth;
    } else if (!statusGlyph().isEmpty()) {
        footerWidth += 4 + kIndicator;
    }
    // The bubble must also hold its footer, so a one-letter message is still as wide as its time
    // and indicator.
    natural = std::max(natural, footerWidth);

    if (m_aiCard) {
        // The card stands without a bubble, at the message's side.
        const int x = m_settings.isMine ? width - avatarColumn - maxBubble : avatarColumn;
        int top = y;
        // Parts without a size are skipped together with their gap, so a missing part leaves no
        // hole.
        auto place = [&](QRect &r, QSize s) {
            if (s.isEmpty())
                return;
            r = QRect(x, top, s.width(), s.height());
            top += s.height() + kGap;
        };
        place(g.grid, grid);
        place(g.chip, chip);
        place(g.ai, ai);
        place(g.form, form);
        // The last part placed left a gap behind it, which is taken off again; with no part at all
        // the height would be negative, hence the 0. No footer is set on this path, so there is no
        // indicator or retry chip either.
        g.bubble = QRect(x, y, maxBubble, std::max(0, top - kGap - y));
        if (m_avatar)
            g.avatar = QRect(m_settings.isMine ? width - kAvatar : 0, y, kAvatar, kAvatar);
        // A card lower than the avatar must not cut it off. Without an avatar the empty
        // rectangle's bottom is -1, so this term is 0 and the parts decide.
        g.height = std::max(top, g.avatar.bottom() + 1);
        return g;
    }

    // The minimum width gives way to the maximum, so in a narrow row the bubble can be smaller
    // than kMinBubble but does not exceed its limit.
    const int bubbleWidth = std::min(maxBubble, std::max(kMinBubble, natural + 2 * kPadH));
    const int x = m_settings.isMine ? width - avatarColumn - bubbleWidth : avatarColumn;
    const int left = x + kPadH;
    const int innerWidth = bubbleWidth - 2 * kPadH;
    int top = y + kPadTop;
    if (headerHeight) {
        // Own messages: the parent block first and the name last.
        int hx = left;
        // Centres a block in the header's height and moves on by its width and 8 px, the same gap
        // that was counted into the natural width above.
        auto header = [&](QRect &r, int w, int h) {
            r = QRect(hx, top + (headerHeight - h) / 2, w, h);
            hx += w + 8;
        };
        if (m_settings.isMine) {
            if (m_parent)
                header(g.parent, parentWidth, kParentHeight);
            if (nick)
                header(g.nick, nickWidth, kNickHeight);
        } else {
            if (nick)
                header(g.nick, nickWidth, kNickHeight);
            if (m_parent)
                header(g.parent, parentWidth, kParentHeight);
        }
        top += headerHeight + kGap;
    }
    // Text and form get the full inner width even when they measured narrower; grid, chip and
    // stars keep their own width, capped at the inner one.
    auto place = [&](QRect &r, QSize s, bool full) {
        if (s.isEmpty())
            return;
        r = QRect(left, top, full ? innerWidth : std::min(s.width(), innerWidth), s.height());
        top += s.height() + kGap;
    };
    place(g.grid, grid, false);
    place(g.chip, chip, false);
    place(g.text, text, true);
    place(g.form, form, true);
    place(g.stars, stars, false);
    g.footer = QRect(left, top, innerWidth, kFooterHeight);
    // The chip sits at the far end of the footer, inside its rectangle. Its area stays empty for
    // other statuses, which is how a release knows there is nothing to retry.
    if (retryWidth)
        g.retry = QRect(left + innerWidth - retryWidth, top, retryWidth, kFooterHeight);
    top += kFooterHeight + kPadBottom;
    g.bubble = QRect(x, y, bubbleWidth, top - y);
    if (m_avatar)
        g.avatar = QRect(m_settings.isMine ? width - kAvatar : 0, y, kAvatar, kAvatar);
    g.height = top + 2;
    return g;
}

int MessageRow::heightForWidth(int width) const
{
    return geometryFor(width).height;
}

QSize MessageRow::sizeHint() const
{
    // Before the row is placed its width means nothing, so the hint uses the last width measured,
    // or 480 if there was none.
    const int w = isPlaced() ? width() : m_geometry ? m_geometry->width : 480;
    return QSize(w, heightForWidth(w));
}

// Turns a rectangle of the layout into widget coordinates, mirrored within the row for
// right-to-left. Anything painted, placed or returned to callers has to pass through it, while
// stored geometry stays unmirrored.
QRect MessageRow::visual(const QRect &logical) const
{
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

QPoint MessageRow::logicalPoint(const QPoint &visualPoint) const
{
    if (layoutDirection() != Qt::RightToLeft)
        return visualPoint;
    // The mirror image for points: in a row 100 wide, x 0 becomes 99. Hit tests can then use the
    // stored rectangles directly.
    return QPoint(width() - 1 - visualPoint.x(), visualPoint.y());
}

QRect MessageRow::bubbleRect() const
{
    return visual(geometryFor(width()).bubble);
}
QRect MessageRow::textRect() const
{
    return visual(geometryFor(width()).text);
}
QRect MessageRow::parentRect() const
{
    return visual(geometryFor(width()).parent);
}
QRect MessageRow::retryRect() const
{
    return visual(geometryFor(width()).retry);
}
QRect MessageRow::separatorRect() const
{
    return visual(geometryFor(width()).separator);
}

QPoint MessageRow::linkPoint(int n) const
{
    // Asked for first, because a new layout is what creates and lays out the plain text read
    // below. An index out of range, or a row without plain text, gives the point (0, 0).
    const Geometry &g = geometryFor(width());
    if (!m_text || n < 0 || n >= m_text->spans().links.size())
        return {};
    const QRectF r = m_text->linkRect(m_text->spans().links.at(n).start);
    const QPoint logical = g.text.topLeft() + r.center().toPoint();
    return layoutDirection() == Qt::RightToLeft ? QPoint(width() - 1 - logical.x(), logical.y())
                                                : logical;
}

void MessageRow::resizeEvent(QResizeEvent *)
{
    placeChildren();
    reportVisibility();
}

bool MessageRow::isPlaced() const
{
    // Before the list gives the row its size, its width is Qt's default
    // one: laying the row out for it would be wasted work.
    return testAttribute(Qt::WA_Resized) && width() > 0;
}

// Moves the children to the rectangles of the current width. It must follow each reset of the
// geometry on a placed row, or the children keep their old places while the row has a new layout.
void MessageRow::placeChildren()
{
    const Geometry &g = geometryFor(width());
    if (m_richView)
        m_richView->setGeometry(visual(g.text));
    if (m_grid)
        m_grid->setGeometry(visual(g.grid));
    if (m_smartForm)
        m_smartForm->setGeometry(visual(g.form));
    if (m_aiCard)
        m_aiCard->setGeometry(visual(g.ai));
    if (m_parentPreview) {
        const QRect p = g.parent;
        m_parentPreview->setGeometry(
            visual(QRect(p.left() + 8 + kIndicator + 4, p.top() + (p.height() - 20) / 2, 20, 20)));
    }
    // A menu that exists follows the bubble, as it was laid over the bubble's rectangle when made.
    if (m_menu)
        m_menu->setGeometry(visual(g.bubble));
}

void MessageRow::applyTheme()
{
    // Polish and a new parent restyle too; the layout stands while the tokens do (a row is
    // measured before the list shows it, and laying its text out again costs as much).
    const ZelThemeData *theme = &ZelThemeContext::theme(this);
    // Compares addresses only; a theme changed in place is caught by event(), which clears
    // m_styledWith first.
    if (theme == m_styledWith)
        return;
    m_styledWith = theme;
    m_text.reset();
    m_geometry.reset();
    // The new fonts may change the height, so the parent layout has to ask for it again.
    updateGeometry();
    if (isPlaced())
        placeChildren();
    update();
}

void MessageRow::retranslate()
{
    setAccessibleName(authorLabel());
    // Translated labels can have other widths, so the row is measured again. The message's own
    // text is not translated and keeps its layout object.
    m_geometry.reset();
    if (isPlaced())
        placeChildren();
    update();
}

void MessageRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
        if (m_kind != Kind::view)
            m_hold.start(kLongPressMs, this);
        // Accepting the press makes Qt send the moves and the release here too, which the long
        // press and tap handling rely on.
        event->accept();
        return;
    }
    ZelWidget::mousePressEvent(event);
}

void MessageRow::mouseMoveEvent(QMouseEvent *event)
{
    // Moving away is a drag or a scroll, not a long press.
    if (m_hold.isActive() &&
        (event->position().toPoint() - m_pressPos).manhattanLength() > kTapSlop)
        m_hold.stop();
    ZelWidget::mouseMoveEvent(event);
}

void MessageRow::timerEvent(QTimerEvent *event)
{
    // Timers other than the long-press one belong to the base class and are passed on.
    if (event->timerId() != m_hold.timerId()) {
        ZelWidget::timerEvent(event);
        return;
    }
    // A long press opens the menu; its release is no tap.
    m_hold.stop();
    m_pressed = false;
    openMenu();
}

void MessageRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Stopped for any button and before any return, so a release always ends a pending long press.
    m_hold.stop();
    if (event->button() != Qt::LeftButton || !m_pressed) {
        ZelWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    const QPoint at = event->position().toPoint();
    // A release further than the slop from the press is the end of a drag, not a tap.
    if ((at - m_pressPos).manhattanLength() > kTapSlop)
        return;
    event->accept();
    // Checked in order: retry chip, parent block, then links. The first two compare the unmirrored
    // point with the stored rectangles.
    const Geometry &g = geometryFor(width());
    const QPoint logical = logicalPoint(at);
    if (!g.retry.isEmpty() && g.retry.contains(logical)) {
        retry();
        return;
    }
    if (!g.parent.isEmpty() && g.parent.contains(logical)) {
        jumpToParent();
        return;
    }
    // The text was laid out in the row's own direction, so links are looked up with the real point
    // relative to the mirrored rectangle, not with the logical one. Rich text has no m_text and is
    // not handled here.
    if (m_text && !g.text.isEmpty()) {
        const QRect t = visual(g.text);
        if (t.contains(at)) {
            if (const ZelLinkifiedText::Link *link = m_text->linkAt(at - t.topLeft()))
                openLink(link->element);
        }
    }
}

void MessageRow::retry()
{
    // The chip shows for each failed message, but the action is bound for own ones alone, so both
    // are checked.
    if (hasRetryChip() && m_settings.onRetry)
        m_settings.onRetry();
}

void MessageRow::jumpToParent()
{
    if (!m_parent || !m_parent->canJump())
        return;
    // Tracked before the handler is looked at, so a tap counts even when the chat gives no way to
    // scroll.
    ZelAnalytics::instance().track(
        ZelEvents::uiControl(QStringLiteral("chat"), QStringLiteral("jump_to_reply")));
    if (m_settings.onScrollToMessage)
        m_settings.onScrollToMessage(m_parent->parent()->id);
}

void MessageRow::openLinkAt(int n)
{
    // Makes the links available even when the row has not been laid out yet; an index out of range
    // does nothing.
    ensureText();
    if (m_text && n >= 0 && n < m_text->spans().links.size())
        openLink(m_text->spans().links.at(n).element);
}

void MessageRow::openLink(const LinkElement &element)
{
    if (m_options.onOpenLink) {
        m_options.onOpenLink(element);
        return;
    }
    detached(openLinkifiedElement(element), QStringLiteral("message_link"));
}

void MessageRow::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted for view rows too, so that the request does not travel on to the parent widget.
    event->accept();
    if (m_kind == Kind::view)
        return;
    openMenu();
}

MessageMenu *MessageRow::menu() const
{
    return m_menu;
}

void MessageRow::openMenu()
{
    // Outside a page there is no overlay to lift the bubble into.
    if (!qam::QuickActionMenu::maybeOf(this))
        return;
    if (m_menu) {
        m_menu->open();
        return;
    }
    m_menu = new MessageMenu(m_reaction, m_settings, this);
    m_menu->setGeometry(bubbleRect());
    m_menu->show();
    // The menu is deleted after closing, so the next opening builds a new one from the message.
    connect(m_menu, &ContextMenu::closed, m_menu, &QObject::deleteLater);
    // The new anchor joins the page's overlay on the next turn of the loop.
    QPointer<MessageMenu> menu = m_menu;
    // Two nested timers put open() behind the events of the turn in which the anchor joins. Both
    // use the menu as context, so a menu deleted in between is not opened.
    QTimer::singleShot(0, m_menu, [menu] {
        QTimer::singleShot(0, menu, [menu] {
            if (menu)
                menu->open();
        });
    });
}

bool MessageRow::event(QEvent *event)
{
    if (event->type() == ZelThemeScope::changeEventType())
        m_styledWith = nullptr; // new tokens, perhaps in the old one's place
    switch (event->type()) {
    case QEvent::ParentChange:
        // The old parent is let go first, or a row moved to another list would still report on the
        // old one's movements.
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        // Scrolling can move the parent while the row keeps its place in it; the row then gets no
        // move event of its own, so the parent is watched too.
        if (m_watchedParent && m_options.onVisibility)
            m_watchedParent->installEventFilter(this);
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
        reportVisibility();
        break;
    case QEvent::LayoutRequest:
        // A part changed its size after loading (the smart-form panel, a
        // rich text's picture): measure again and tell the list.
        if (m_geometry && isPlaced()) {
            const int before = m_geometry->height;
            m_geometry.reset();
            // The list is told only when the height differs; otherwise each request from a part
            // would cause another pass over the list.
            if (geometryFor(width()).height != before && parentWidget())
                QCoreApplication::postEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
            placeChildren();
            update();
        }
        break;
    case QEvent::LayoutDirectionChange:
        // The text object was built for the old direction, so it is dropped together with the
        // geometry.
        m_text.reset();
        m_geometry.reset();
        if (isPlaced())
            placeChildren();
        break;
    default:
        break;
    }
    return ZelWidget::event(event);
}

bool MessageRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent &&
        (event->type() == QEvent::Move || event->type() == QEvent::Show ||
         event->type() == QEvent::Hide))
        reportVisibility();
    // The events are only observed; they go on to the parent as usual.
    return ZelWidget::eventFilter(watched, event);
}

void MessageRow::reportVisibility()
{
    if (!m_options.onVisibility)
        return;
    // Reported after the list has placed its rows, never from inside it.
    QPointer<MessageRow> self(this);
    // Several events in one turn each queue a call; the comparison below then drops the reports
    // that say nothing new. The row is the timer's context, so a deleted row reports nothing.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_options.onVisibility)
            return;
        MessageVisibility v;
        v.size = self->size();
        if (self->isVisible() && self->height() > 0) {
            // The clipped part still on screen: 50 visible px of a row 200 high give a fraction of
            // 0.25. The bounding box also covers any gap between visible pieces.
            const QRect shown = self->visibleRegion().boundingRect();
            v.visibleBounds = shown;
            v.visibleFraction = double(shown.height()) / self->height();
        }
        if (self->m_lastVisibility &&
            self->m_lastVisibility->visibleFraction == v.visibleFraction &&
            self->m_lastVisibility->visibleBounds == v.visibleBounds)
            return;
        // Stored before the handler is called, so that nothing in the row is touched after it
        // returns.
        self->m_lastVisibility = v;
        self->m_options.onVisibility(self->m_reaction, v);
    });
}

} // namespace zel
