#include "quick_action_anchor.h"

#include "quick_action_menu.h"

#include <QDebug>
#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qam {

QuickActionAnchor::QuickActionAnchor(QString tag, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_tag(std::move(tag))
    , m_content(content)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (content)
        m_layout->addWidget(content);
}

QuickActionAnchor::~QuickActionAnchor()
{
    if (m_host)
        m_host->unregisterMenuAnchor(m_tag);
    // Lifted into an overlay, the content is not our child any more but still ours.
    if (m_content && m_content->parentWidget() != this)
        delete m_content.data();
}

bool QuickActionAnchor::event(QEvent *event)
{
    // Registration waits for the first frame: only then does the anchor know
    // the page (and so the host) it belongs to.
    if (event->type() == QEvent::Show && !m_host && !m_registrationScheduled) {
        m_registrationScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_registrationScheduled = false;
            registerWithHost(false);
        });
    }
    return QWidget::event(event);
}

void QuickActionAnchor::registerWithHost(bool again)
{
    try {
        m_host = QuickActionMenu::of(this);
    } catch (const QuickActionMenuError &error) {
        qDebug().noquote() << (again ? "QuickActionAnchor: Failed to re-register with "
                                       "QuickActionMenu: "
                                     : "QuickActionAnchor: Failed to register with "
                                       "QuickActionMenu: ") +
                                  QString::fromUtf8(error.what());
        return;
    }
    QPointer<QuickActionAnchor> self(this);
    m_host->registerMenuAnchor(m_tag, AnchorBuildData{m_content, [self](bool extracted) {
                                                          if (self)
                                                              self->onExtractedChanged(extracted);
                                                      }});
}

void QuickActionAnchor::setTag(const QString &tag)
{
    if (tag == m_tag)
        return;
    // The host would look for a lifted anchor under the old tag: put it back first.
    if (m_extracted)
        onExtractedChanged(false);
    const bool wasRegistered = bool(m_host);
    if (m_host)
        m_host->unregisterMenuAnchor(m_tag);
    m_tag = tag;
    if (wasRegistered)
        registerWithHost(true);
}

void QuickActionAnchor::onExtractedChanged(bool extracted)
{
    if (!extracted) {
        if (!m_extracted)
            return;
        putContentBack();
        m_placeholder.reset();
        m_extracted = false;
        Q_EMIT extractedChanged(false);
        return;
    }
    if (m_extracted)
        return;
    if (!m_content || !m_content->isVisible() || m_content->size().isEmpty()) {
        qDebug().noquote() << "QuickActionAnchor: Could not get size from RenderBox";
        return;
    }
    m_placeholder = QSizeF(m_content->size());
    m_savedMin = minimumSize();
    m_savedMax = maximumSize();
    // The page keeps the content's room while the content is away.
    setFixedSize(m_content->size());
    m_content->hide();
    m_extracted = true;
    Q_EMIT extractedChanged(true);
}

void QuickActionAnchor::putContentBack()
{
    setMinimumSize(m_savedMin);
    setMaximumSize(m_savedMax);
    if (!m_content)
        return;
    if (m_content->parentWidget() != this) {
        m_content->setParent(this);
        m_layout->addWidget(m_content);
    }
    m_content->show();
}

} // namespace qam
