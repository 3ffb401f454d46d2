#pragma once
// How the trigger and action recorder views host their control: one layout
// and the editor's refresh one main-queue turn after a capture, never inside
// the recorder's own event handling (which must not rebuild the recorder).

#include "platform/Scheduler.h"

#include <QObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace tav::recorderhosting {

inline void embed(QWidget& host, QWidget& control)
{
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&control);
    host.setFixedHeight(control.sizeHint().height());
    host.setFocusProxy(&control);
}

template <typename Host> void refreshNextTurn(platform::Scheduler& scheduler, Host* host)
{
    scheduler.mainQueue()->async([host = QPointer<Host>(host)] {
        if (host)
            emit host->changed();
    });
}

} // namespace tav::recorderhosting
