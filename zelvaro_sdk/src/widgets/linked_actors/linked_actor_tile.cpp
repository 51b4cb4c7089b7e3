/*
 * Builds a list row from an actor reference and keeps its title and form title cut to the space
 * they get. The constructor hands the finished parts to KitListRow and then looks up the labels it
 * has to restyle. applyTheme() and resizeEvent() both end in elide(), which works out the visible
 * text again from the stored full strings.
 */
#include "widgets/linked_actors/linked_actor_tile.h"

#include "letter_avatar.h"
#include "utils/string_extensions.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>

namespace zel {

namespace {
constexpr double kAvatarSize = 36;

// Returns null for a reference without a form title, which leaves m_subtitle null in the tile;
// applyTheme() and elide() test for that.
QLabel *subtitleFor(const ZelActorRef &ref)
{
    if (ref.formTitle.isEmpty())
        return nullptr;
    QLabel *label = zelMakeLabel(ref.formTitle);
    label->setObjectName(QStringLiteral("linkedActorFormTitle"));
    label->setWordWrap(false);
    // With its horizontal size hint ignored, a long form title cannot push the row wider; elide()
    // fits the text to the width it gets.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The text cut to the lines that fit the width, the last one ending in an ellipsis.
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines)
{
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int line = 0; line < maxLines; ++line) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        const QString part = text.mid(l.textStart(), l.textLength());
        if (line == maxLines - 1 && l.textStart() + l.textLength() < text.size()) {
            out += QFontMetrics(font).elidedText(text.mid(l.textStart()), Qt::ElideRight, width);
            break;
        }
        out += part;
    }
    layout.endLayout();
    return out;
}
} // namespace

QString LinkedActorTile::displayTitle(const ZelActorRef &ref)
{
    return ref.title.isEmpty() ? ref.id : ref.title;
}

// The base is initialised before m_ref, so ref is still intact when its titles are read for the
// row; m_displayTitle has to use m_ref because ref has been moved from by then.
LinkedActorTile::LinkedActorTile(ZelActorRef ref, QWidget *trailing, std::function<void()> onTap,
                                 std::optional<QMargins> contentPadding, QWidget *parent)
    : KitListRow(Options{.leading = new LetterAvatar(displayTitle(ref), kAvatarSize),
                         .title = displayTitle(ref),
                         .subtitleView = subtitleFor(ref),
                         .trailing = trailing,
                         .onTap = std::move(onTap)},
                 parent)
    , m_ref(std::move(ref))
    , m_displayTitle(displayTitle(m_ref))
{
    m_subtitle = findChild<QLabel *>(QStringLiteral("linkedActorFormTitle"));
    // Only padding that is given and zero on all sides counts as compact; nullopt leaves the base
    // row's margins alone.
    m_compact = contentPadding && *contentPadding == QMargins();
    if (contentPadding)
        layout()->setContentsMargins(*contentPadding);
    if (m_compact) {
        layout()->setSpacing(10);
        setMinimumHeight(44);
    }
    titleLabel()->setTextFormat(Qt::PlainText);
    titleLabel()->setToolTip(plainToolTip(m_displayTitle));
}

LetterAvatar *LinkedActorTile::avatar() const
{
    return qobject_cast<LetterAvatar *>(leadingWidget());
}

void LinkedActorTile::applyTheme()
{
    KitListRow::applyTheme();
    if (m_subtitle)
        zelStyleLabel(m_subtitle, zelText().bodySmall, zel().textSecondary);
    elide();
}

void LinkedActorTile::resizeEvent(QResizeEvent *event)
{
    KitListRow::resizeEvent(event);
    elide();
}

// Starts from the stored strings, not from the labels' text, so a title cut at a narrow width
// comes back when the row widens. Without a positive title width both labels stay as they are.
void LinkedActorTile::elide()
{
    QLabel *title = titleLabel();
    const int width = title->width();
    if (width <= 0)
        return;
    title->setText(elideToLines(m_displayTitle, title->font(), width, 2));
    if (m_subtitle)
        m_subtitle->setText(QFontMetrics(m_subtitle->font())
                                .elidedText(m_ref.formTitle, Qt::ElideRight, m_subtitle->width()));
}

} // namespace zel
