#include "screens/attachments/attachments_widget.h"

#include <QVBoxLayout>

namespace zel {

AttachmentsWidget::AttachmentsWidget(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
{
    setObjectName(QStringLiteral("AttachmentsWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
}

} // namespace zel
