#include "message_form_store.h"

#include <QVBoxLayout>

namespace zel {

namespace {
// Shows a kept panel in a row; gives it back to the shelf when the row goes.
class FormHolder : public QWidget
{
public:
    FormHolder(QWidget *panel, QWidget *shelf)
        : m_panel(panel)
        , m_shelf(shelf)
    {
        setObjectName(QStringLiteral("msg_form_holder"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        // A panel taken from the shelf (or from an older row) was hidden by
        // the change of parent.
        panel->setVisible(true);
    }

    ~FormHolder() override
    {
        // Runs before the children are deleted: the panel leaves first, unless
        // a newer row already holds it or the chat view is gone.
        if (m_panel && m_shelf && m_panel->parentWidget() == this)
            m_panel->setParent(m_shelf);
    }

private:
    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_shelf;
};

QString keyOf(const QString &messageId, const QString &appId)
{
    return messageId + QLatin1Char('\n') + appId;
}
} // namespace

MessageFormStore::MessageFormStore()
    : m_shelf(std::make_unique<QWidget>())
{
    m_shelf->setObjectName(QStringLiteral("msg_form_shelf"));
}

MessageFormStore::~MessageFormStore() = default;

QWidget *MessageFormStore::holderFor(const QString &messageId, const QString &appId,
                                     const std::function<QWidget *()> &make)
{
    QPointer<QWidget> &kept = m_panels[keyOf(messageId, appId)];
    if (!kept)
        kept = make();
    return new FormHolder(kept, m_shelf.get());
}

QWidget *MessageFormStore::panel(const QString &messageId, const QString &appId) const
{
    return m_panels.value(keyOf(messageId, appId));
}

} // namespace zel
