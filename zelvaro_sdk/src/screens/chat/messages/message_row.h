#pragma once

#include "message_parent.h"
#include "message_settings.h"
#include "message_text.h"
#include "models/zel_reaction.h"
#include "widgets/linkifiers/zel_linkifiers.h"
#include "widgets/smart_list/smart_list_item_view.h"
#include "zel_widget.h"

#include <QBasicTimer>
#include <QFont>
#include <QPointer>
#include <QStaticText>

class QVariantAnimation;

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class AttachmentsList;
class AttachmentPreview;
class DetailsContent;
class MessageAvatar;
class MessageMenu;

// What the unread detector reports for a row: the visible share of its
// height and the visible part in its own coordinates.
struct MessageVisibility
{
    double visibleFraction = 0;
    QRectF visibleBounds;
    QSizeF size;
};

// A painted part of a row that a screen reader reaches as an element of its
// own (the row's accessible children after its child widgets).
struct MessageRowPart
{
    enum class Kind { parent, rating, link, status, retry };
    Kind kind = Kind::status;
    int link = -1; // the index of the link in the text (links only)
    QString name;  // what is read out
    QRect rect;    // in the row's (visual) coordinates
    bool pressable = false;
    bool operator==(const MessageRowPart &) const = default;
};

// How a row is set up beyond its record and settings.
struct MessageRowOptions
{
    bool newMessagesAbove = false;
    std::function<void(const ZelReaction &, const MessageVisibility &)> onVisibility;
    // A tapped link or mention; the default opens it like linked text anywhere.
    std::function<void(const LinkElement &)> onOpenLink;
    // The smart-form panel of a message with an app id, made with the row.
    std::function<QWidget *()> smartForm;
    // The AI answer card: the content then stands without a bubble.
    std::function<QWidget *()> aiAnswer;
};

// One message of a chat as one custom-painted row of the chat's SmartList.
//
// Interface for the chat view (stable):
// - Build rows with buildMessage() of message_builder.h (it chooses the kind,
//   the settings, grouping, status, the separator and the detector) or
//   construct one directly with a kind, settings and options.
// - The row answers heightForWidth() cheaply and the same way every time and
//   keeps its layout for the width it was last measured at.
// - Actions go through MessageSettings (reply, quote, react, edit, delete,
//   retry, scroll to the parent); links and mentions through
//   Options::onOpenLink; visibility through Options::onVisibility (only set
//   for rows with an unread mark: the detector); the "New messages"
//   separator is drawn at the top of the row it stands above
//   (Options::newMessagesAbove).
// - Heavy parts are child widgets of the row, so they exist only while the
//   list keeps the row: the rich text view, the attachment grid, the
//   smart-form panel and the AI answer card. The avatar, the sending clock
//   and a long press are the row's own (painted, timed), so a row of plain
//   text is one widget.
class MessageRow : public ZelWidget, public SmartListItemView
{
    Q_OBJECT
public:
    // MessageComment (a bubble), MessageRating (a bubble of stars) or
    // MessageView (a centred pill).
    enum class Kind { comment, rating, view };

    using Options = MessageRowOptions;

    MessageRow(ZelReaction reaction, MessageSettings settings, Kind kind, Options options = {},
               QWidget *parent = nullptr);
    ~MessageRow() override;

    const ZelReaction &reaction() const { return m_reaction; }
    const MessageSettings &settings() const { return m_settings; }
    Kind kind() const { return m_kind; }
    bool newMessagesAbove() const { return m_options.newMessagesAbove; }
    bool detectsVisibility() const { return bool(m_options.onVisibility); }

    // Grouping looks at the older message only: a message arriving after
    // this one leaves it as it is.
    bool usesNewerNeighbour() const override { return false; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Parts, for the chat view and tests (visual coordinates of the row).
    bool isRich() const { return m_rich; }
    bool showsText() const;
    bool showsNick() const;
    bool showsAvatar() const { return m_avatar != nullptr; }
    const MessageAvatar *avatar() const { return m_avatar; }
    QRect avatarRect() const;
    QString statusChipText() const { return m_chipText; }
    ZelColor statusChipColor() const;
    const std::optional<MessageParent> &parentBlock() const { return m_parent; }
    QString parentLine() const;
    const MessageText *plainText() const { return m_text.get(); }
    DetailsContent *richText() const { return m_richView; }
    AttachmentsList *attachmentsGrid() const { return m_grid; }
    AttachmentPreview *parentPreview() const { return m_parentPreview; }
    QWidget *smartFormPanel() const { return m_smartForm; }
    QWidget *aiAnswerCard() const { return m_aiCard; }
    QRect bubbleRect() const;
    QRect textRect() const;
    QRect parentRect() const;
    QRect retryRect() const;
    QRect separatorRect() const;
    // A point on the first character of the text's n-th link.
    QPoint linkPoint(int n) const;
    bool hasRetryChip() const;
    // The delivery indicator's glyph (an SDK asset path, or sendingClockGlyph()
    // for the turning clock it paints), empty for none or the chip.
    QString statusGlyph() const;
    static QString sendingClockGlyph();
    QString statusLabel() const;
    QString timeText() const;
    double ratingValue() const { return m_rating; }
    // The stars drawn filled.
    int filledStars() const;
    // Where star k (1 to 5) is drawn.
    QRect starRect(int k) const;
    QString ratingLabel() const;
    QString viewText() const;
    QString authorLabel() const;
    MessageMenu *menu() const;
    // Opens the context menu (what a secondary click or a long press does).
    void openMenu();

    // What a tap on a part does: retries a failed message, jumps to the
    // parent, opens the text's n-th link.
    void retry();
    void jumpToParent();
    void openLinkAt(int n);

    // The painted parts a screen reader reaches, in reading order; pressing
    // one does what a tap on it does.
    QList<MessageRowPart> accessibleParts() const;
    bool pressPart(MessageRowPart::Kind kind, int link = -1);

    // The delivery indicator's box (the sending clock turns there).
    QRect statusIndicatorRect() const;
    bool isSendingClockTurning() const;
    double sendingProgress() const { return m_sendingProgress; }

    // Rows laid out so far (benchmarks count relayouts).
    static quint64 geometriesMade();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    struct Geometry;

    const Geometry &geometryFor(int width) const;
    void ensureText() const;
    void placeChildren();
    bool isPlaced() const;
    void reportVisibility();
    void openLink(const LinkElement &element);
    QRect visual(const QRect &logical) const;
    QPoint logicalPoint(const QPoint &visualPoint) const;
    void paintBubble(QPainter &p, const Geometry &g);
    QRect indicatorRect(const Geometry &g) const;
    void startSendingClock();
    void paintFooter(QPainter &p, const Geometry &g);
    void paintParent(QPainter &p, const Geometry &g);
    void paintStars(QPainter &p, const Geometry &g);
    void paintPill(QPainter &p, const Geometry &g);
    void paintSeparator(QPainter &p, const Geometry &g);

    ZelReaction m_reaction;
    MessageSettings m_settings;
    Kind m_kind;
    Options m_options;
    bool m_rich = false;
    double m_rating = 0;
    QString m_chipText;
    int m_chipPalette = 0;
    std::optional<MessageParent> m_parent;
    mutable std::unique_ptr<MessageText> m_text;
    mutable std::unique_ptr<Geometry> m_geometry;
    // The theme the text and geometry were made with.
    mutable const ZelThemeData *m_styledWith = nullptr;
    // The time under the bubble, prepared for its font: rows repaint with
    // every scrolled screen, and the local time and its shaping cost more
    // than drawing it.
    struct TimeLabel
    {
        qint64 at = -1;
        QFont font;
        QStaticText text;
        int width = 0; // its advance and one pixel
    };
    const TimeLabel &timeLabel(const QFont &font) const;
    mutable TimeLabel m_time;
    DetailsContent *m_richView = nullptr;
    AttachmentsList *m_grid = nullptr;
    AttachmentPreview *m_parentPreview = nullptr;
    MessageAvatar *m_avatar = nullptr;
    QWidget *m_smartForm = nullptr;
    QWidget *m_aiCard = nullptr;
    QPointer<MessageMenu> m_menu;
    QPointer<QWidget> m_watchedParent;
    QPoint m_pressPos;
    bool m_pressed = false;
    QBasicTimer m_hold; // a press held this long opens the menu
    std::optional<MessageVisibility> m_lastVisibility;
    QVariantAnimation *m_sendingClock = nullptr;
    double m_sendingProgress = 0;
};

} // namespace zel
