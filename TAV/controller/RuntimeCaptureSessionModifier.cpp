#include "TAV/controller/RuntimeCaptureSessionModifier.h"

namespace tav {

RuntimeCaptureSessionModifier::RuntimeCaptureSessionModifier(CaptureSessionHost& host)
    : m_host(host)
    , m_sessionID(QUuid::createUuid())
{
}

// A sheet torn down without a hide event must not leave the engine stopped for good.
RuntimeCaptureSessionModifier::~RuntimeCaptureSessionModifier()
{
    endSession();
}

void RuntimeCaptureSessionModifier::beginSession()
{
    if (m_isActive)
        return;
    m_isActive = true;
    m_host.beginCaptureSession(m_sessionID);
}

void RuntimeCaptureSessionModifier::endSession()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    m_host.endCaptureSession(m_sessionID);
}

} // namespace tav
