#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

// Hands a text to the platform's share sheet ("zelvaro/sharing", method
// "share"); a failure is logged, never raised.
QCoro::Task<> sharePlainText(QString text);

} // namespace zel
