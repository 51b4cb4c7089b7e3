/*
 * Builds a bar from a model that is passed in once: the constructor lays out the icon, text block
 * and close button, works out the preview and adds a tile for each file. The title depends on the
 * language, so retranslate picks it, while applyTheme styles both lines; each ends in elide, which
 * hands the stored full texts to the labels. The layout direction sets the stripe's side, through
 * placeText for the margin and stripeRect for the painting.
 */
#include "send_field_parent.h"

#include "app_localizations.h"
#include "composer_button.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/text/bb_code.h"
#include "kit_elided_label.h"
#include "utils/string_extensions.h"
#include "widgets/attachments/attachment_preview.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kStripe = 3;
constexpr int kRadius = 12;
} // namespace

SendFieldParent::SendFieldParent(SendFieldParentModel model, std::function<void()> onClose,
                                 QWidget *parent)
    : ZelWidget(parent)
    , m_model(std::move(model))
    , m_onClose(std::move(onClose))
    , m_icon(new ZelIcon(iconFor(m_model.type), 20))
    , m_block(new QWidget)
    , m_title(new KitElidedLabel)
    , m_preview(new KitElidedLabel)
    , m_close(new ComposerButton(zelIconPath("interface__close.svg"), QString(),
                                 ComposerButton::Look::plain))
{
    // The icon, block and button were created without a parent; adding them to a layout installed
    // on this widget gives them one. Only the block stretches, so it takes the width the others
    // leave.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 4, 6);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_block, 1);
    row->addWidget(m_close, 0, Qt::AlignVCenter);

    // This layout must be installed before placeText runs, which reaches it through the block.
    auto *column = new QVBoxLayout(m_block);
    placeText();
    column->setSpacing(2);
    // Both lines take the block's width whatever their text's.
    for (QLabel *line : {m_title, m_preview})
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setObjectName(QStringLiteral("contextTitle"));
    m_preview->setObjectName(QStringLiteral("contextPreview"));
    column->addWidget(m_title);
    column->addWidget(m_preview);

    // The quoted text wins; a missing or empty one falls back to the reaction's description, then
    // to nothing, and an empty preview hides its line.
    const QString quoted = m_model.text.value_or(QString());
    const QString source = !quoted.isEmpty()  ? quoted
                           : m_model.reaction ? m_model.reaction->description
                                              : QString();
    m_previewText = bbCodeToPreview(source);
    m_preview->setVisible(!m_previewText.isEmpty());

    const QList<FilePickerResult> files = m_model.files.value_or(QList<FilePickerResult>());
    if (!files.isEmpty()) {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A tile's 64 plus the row's margins of 2 above and 2 below makes 68.
        scroll->setFixedHeight(kTileSize + 4);
        scroll->viewport()->setAutoFillBackground(false);
        m_filesRow = new QWidget;
        m_filesRow->setAutoFillBackground(false);
        auto *tiles = new QHBoxLayout(m_filesRow);
        tiles->setContentsMargins(0, 2, 0, 2);
        tiles->setSpacing(8);
        for (const FilePickerResult &file : files) {
            auto *tile = new AttachmentPreview(file.file.value_or(QString()), QString(), kTileSize);
            tile->setToolTip(plainToolTip(file.name()));
            tiles->addWidget(tile);
            m_tiles.append(tile);
        }
        tiles->addStretch();
        scroll->setWidget(m_filesRow);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll);
    }
    connect(m_close, &QAbstractButton::clicked, this, &SendFieldParent::close);
    retranslate();
}

// The margin is the stripe's 3 plus a gap of 8: left to right the block gets 11 on the left and 0
// on the right, right to left the reverse.
void SendFieldParent::placeText()
{
    // Room for the stripe on the start side; layouts do not mirror margins.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_block->layout()->setContentsMargins(rtl ? 0 : kStripe + 8, 2, rtl ? kStripe + 8 : 0, 2);
}

void SendFieldParent::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        placeText();
    ZelWidget::changeEvent(event);
}

QString SendFieldParent::iconFor(SendFieldParentType type)
{
    switch (type) {
    case SendFieldParentType::edit:
        return zelIconPath("general__edit.svg");
    case SendFieldParentType::reply:
        return zelIconPath("custom_icons__reply.svg");
    case SendFieldParentType::file:
        break;
    }
    return zelIconPath("files__attachment.svg");
}

// The first case that fits wins, so a reply without a reaction but with 2 files gets the title for
// 2 files. When no case fits, the title stays empty and its label is hidden.
void SendFieldParent::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const int files = m_model.files ? int(m_model.files->size()) : 0;
    m_titleText.clear();
    if (m_model.type == SendFieldParentType::reply && m_model.reaction)
        m_titleText = l10n.chatReplyTo(m_model.reaction->user.nick);
    else if (m_model.type == SendFieldParentType::edit)
        m_titleText = l10n.composerEditTitle();
    else if (files > 0)
        m_titleText = l10n.composerFiles(files);
    m_title->setVisible(!m_titleText.isEmpty());
    m_close->setTooltipText(l10n.commonCancel());
    elide();
}

void SendFieldParent::applyTheme()
{
    zelStyleLabel(m_title, zelText().labelLarge, zel().primary.text);
    zelStyleLabel(m_preview, zelText().bodyMedium, zel().textSecondary);
    elide();
}

// Both fields are declared as QLabel, but the constructor makes them KitElidedLabel, which is what
// permits the static casts.
void SendFieldParent::elide()
{
    static_cast<KitElidedLabel *>(m_title)->setFullText(m_titleText);
    static_cast<KitElidedLabel *>(m_preview)->setFullText(m_previewText);
}

// Worked out for left to right, then mirrored inside the block: in a block that starts at x 36 and
// is 201 wide, the stripe covers 36 to 38, or 234 to 236 when mirrored.
QRect SendFieldParent::stripeRect() const
{
    const QRect block = m_block->geometry();
    const QRect stripe(block.left(), block.top() + 2, kStripe, block.height() - 4);
    return QStyle::visualRect(layoutDirection(), block, stripe);
}

void SendFieldParent::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    zelPaintBox(p, QRectF(rect()), kRadius, zel().surfaceSubtle);
    zelPaintBox(p, QRectF(stripeRect()), kStripe / 2.0, zel().primary.fill);
}

// Hides QWidget::close and does not close the widget: it records the event and leaves the rest to
// the callback, which may be empty.
void SendFieldParent::close()
{
    ZelAnalytics::instance().track(ZelEvents::uiControl(QStringLiteral("chat"),
                                                        QStringLiteral("close_preview"),
                                                        sendFieldParentTypeName(m_model.type)));
    if (m_onClose)
        m_onClose();
}

} // namespace zel
