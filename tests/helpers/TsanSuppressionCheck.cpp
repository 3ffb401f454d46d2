// Two functions of ours race on one counter: one runs from a timer of the Qt
// event loop, the other on a QThread, so Qt's own frames lie below both. Run
// under ThreadSanitizer with the window tests' suppressions, the race must
// still be reported: those lines may hide only races whose racing access lies
// inside Qt.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

int counter = 0;

Q_NEVER_INLINE void countOnTheMainThread()
{
    ++counter;
}

Q_NEVER_INLINE void countOnAQtThread()
{
    ++counter;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QThread* thread = QThread::create([] { countOnAQtThread(); });
    QTimer::singleShot(0, &app, [&] {
        thread->start();
        countOnTheMainThread();
        thread->wait();
        QCoreApplication::quit();
    });
    const int status = QCoreApplication::exec();
    delete thread;
    return status;
}
