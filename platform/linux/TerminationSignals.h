#pragma once
// SIGTERM, SIGINT and SIGHUP as a Qt signal: the handler only writes the signal
// number to a pipe the event loop watches, so the application ends through its
// normal termination (the engine stops, output in flight is released, the
// input devices are given back) instead of dying in the middle of it.

#include <QObject>

class QSocketNotifier;

namespace tav::platform {

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    /// Installs the handlers; one instance per process.
    explicit TerminationSignals(QObject* parent = nullptr);
    /// Puts the default handlers back.
    ~TerminationSignals() override;

signals:
    /// On the event loop's thread, once per signal that arrived.
    void received(int signalNumber);

private:
    void drain();

    int m_readEnd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tav::platform
