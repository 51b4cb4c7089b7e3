/*
 * Shows one attachment as a row and turns mouse and keyboard input into two callbacks, open and
 * menu. A left press starts a one-shot timer, and the gesture is settled by what comes first: the
 * timer marks the press as long and calls the menu, while an earlier release inside the row opens
 * the file. The record is copied in at construction, and the title label is cut to fit from that
 * copy after each theme change or resize.
 */
#include "screens/attachments/attachment_row.h"

#include "core/ui/file_picker_result.h"
#include "utils/string_extensions.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

AttachmentRow::AttachmentRow(Attachment attachment, std::function<void()> onOpen,
                             std::function<void()> onMenu, QWidget *parent)
    : ZelWidget(parent)
    , m_attachment(std::move(attachment))
    , m_onOpen(std::move(onOpen))
    , m_onMenu(std::move(onMenu))
    , m_longPress(new QTimer(this))
{
    setObjectName(QStringLiteral("AttachmentRow-%1").arg(m_attachment.id));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kMinHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    // No automatic gaps: the 16 after the icon and the 12 before the time are added by hand.
    row->setSpacing(0);
    m_icon = new ZelIcon(glyphFor(m_attachment), 20.0, std::nullopt, {}, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = zelMakeLabel(m_attachment.title, this);
    m_title->setObjectName(QStringLiteral("attachmentTitle"));
    // With the Ignored policy the title's text width does not count in the layout, so a long title
    // is cut by elideTitle() instead of widening the row.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_size = zelMakeLabel(fileSize(m_attachment.size), this);
    m_size->setObjectName(QStringLiteral("attachmentSize"));
    texts->addWidget(m_title);
    texts->addWidget(m_size);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    // createdAt counts seconds since the epoch in UTC, so it is turned into local time before the
    // hour is printed.
    m_time = zelMakeLabel(QDateTime::fromSecsSinceEpoch(m_attachment.createdAt)
                              .toLocalTime()
                              .toString(QStringLiteral("HH:mm")),
                          this);
    m_time->setObjectName(QStringLiteral("attachmentTime"));
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        // Set before the callback, so the release that ends this press no longer counts as a tap.
        m_longPressed = true;
        if (m_onMenu)
            m_onMenu();
    });
}

QString AttachmentRow::glyphFor(const Attachment &attachment)
{
    switch (mimeTypeToType(attachment.type)) {
    case FilePickerType::image:
        return zelIconPath("files__file_image.svg");
    case FilePickerType::video:
        return zelIconPath("files__file_video.svg");
    case FilePickerType::audio:
        return zelIconPath("files__file_audio.svg");
    case FilePickerType::pdf:
    case FilePickerType::text:
        return zelIconPath("files__file_document.svg");
    case FilePickerType::undefined:
        // Leaves the switch for the plain file glyph. With no default label, a compiler can warn
        // when a new kind is not handled.
        break;
    }
    return zelIconPath("files__file.svg");
}

void AttachmentRow::applyTheme()
{
    QFont title = zelText().bodyLarge.font();
    title.setWeight(QFont::Medium);
    zelStyleLabel(m_title, zelText().bodyLarge, zel().textPrimary);
    // The heavier font goes on after the shared style, and the cut queued by elideTitle() then
    // measures with it.
    m_title->setFont(title);
    m_title->setWordWrap(false);
    elideTitle();
    zelStyleLabel(m_size, zelText().bodySmall, zel().textSecondary);
    zelStyleLabel(m_time, zelText().bodySmall, zel().textSecondary);
    m_icon->setColor(zel().textSecondary);
}

void AttachmentRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (hasFocus() || underMouse())
        p.fillRect(rect(), zel().hoverOverlay.q());
    // The divider covers the last half unit: in a row 56 high it runs from 55.5 to 56.
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), zel().divider.q());
}

void AttachmentRow::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    elideTitle();
}

// Starts from the full title in the record, so a row that grows wider shows the letters it had
// lost. The row is the timer's context, so a queued call is dropped if the row is destroyed first.
void AttachmentRow::elideTitle()
{
    // Once the layout has given the title its width.
    QTimer::singleShot(0, this, [this] {
        m_title->setText(m_title->fontMetrics().elidedText(m_attachment.title, Qt::ElideRight,
                                                           m_title->width()));
    });
}

void AttachmentRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored presses go on to the parent widget; the right button reaches the menu through
        // contextMenuEvent().
        event->ignore();
        return;
    }
    m_down = true;
    m_longPressed = false;
    m_longPress->start();
}

void AttachmentRow::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress->stop();
    const bool tap = m_down && !m_longPressed && rect().contains(event->position().toPoint());
    m_down = false;
    if (tap && m_onOpen)
        m_onOpen();
}

void AttachmentRow::contextMenuEvent(QContextMenuEvent *)
{
    // Ends any left press still held, so its timer cannot open a second menu and its release
    // cannot open the file.
    m_longPress->stop();
    m_down = false;
    if (m_onMenu)
        m_onMenu();
}

void AttachmentRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_onOpen)
            m_onOpen();
        // The key counts as handled even without a callback; keys not listed here go to the base
        // class.
        return;
    case Qt::Key_Menu:
        if (m_onMenu)
            m_onMenu();
        return;
    default:
        ZelWidget::keyPressEvent(event);
    }
}

} // namespace zel
