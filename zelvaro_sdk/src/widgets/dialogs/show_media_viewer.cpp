#include "widgets/dialogs/show_media_viewer.h"

#include "zel_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel {

namespace {

// The stand-in page of the media viewer: dark, over the whole window.
class MediaViewerPage : public ZelWidget
{
public:
    MediaViewerPage(QWidget *window, const QList<Attachment> &attachments, int initialIndex)
        : ZelWidget(window)
    {
        setObjectName(QStringLiteral("MediaViewerPage"));
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *close = new QPushButton(QStringLiteral("×"), this);
        close->setObjectName(QStringLiteral("MediaViewerClose"));
        close->setFlat(true);
        connect(close, &QPushButton::clicked, this, &QWidget::deleteLater);
        layout->addWidget(close, 0, Qt::AlignRight);
        for (int i = 0; i < attachments.size(); ++i) {
            QLabel *title = zelMakeLabel(attachments[i].title, this);
            title->setObjectName(QStringLiteral("MediaViewerTitle"));
            QFont f = title->font();
            f.setBold(i == initialIndex);
            title->setFont(f);
            title->setStyleSheet(QStringLiteral("color: white"));
            layout->addWidget(title, 0, Qt::AlignHCenter);
        }
        layout->addStretch(1);
        setGeometry(window->rect());
        raise();
        show();
        setFocus();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 230));
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            deleteLater();
            return;
        }
        ZelWidget::keyPressEvent(event);
    }
};

} // namespace

void showMediaViewer(QWidget *context, QList<Attachment> attachments, int initialIndex)
{
    if (!context || attachments.isEmpty())
        return;
    initialIndex = std::clamp(initialIndex, 0, int(attachments.size() - 1));
    new MediaViewerPage(context->window(), attachments, initialIndex);
}

} // namespace zel
