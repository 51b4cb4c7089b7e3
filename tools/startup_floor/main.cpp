// A bare Qt Widgets program: a list of 10,000 items in an 800 x 600 window. It
// prints the wall-clock time of its first painted frame in the client's log
// format, so the start-up figures read both programs the same way.
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QListWidget>
#include <QTimer>

#include <cstdio>

namespace {

void stamp(const char *what)
{
    const QByteArray time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    std::fprintf(stderr, "I %s floor: %s\n", time.constData(), what);
    std::fflush(stderr);
}

// Stamps once, after the viewport's first paint has been handed to the window.
class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, [] { stamp("first frame"); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QListWidget list;
    list.resize(800, 600);
    QStringList items;
    items.reserve(10000);
    for (int i = 0; i < 10000; ++i)
        items << QStringLiteral("Item %1").arg(i + 1);
    list.addItems(items);
    FirstPaint first;
    list.viewport()->installEventFilter(&first);
    list.show();
    return app.exec();
}
