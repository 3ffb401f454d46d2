/*
 * Lays out two link buttons and sends both clicks through one shared lambda, which asks the
 * workspace to open the address and emits openFailed when that returns false.
 */
#include "TAV/windows/cards/FooterLinks.h"

#include "TAV/controller/TAVController.h"
#include "TAV/windows/look/Theme.h"
#include "platform/Workspace.h"

#include <QBoxLayout>
#include <QPushButton>

namespace tav {

FooterLinks::FooterLinks(platform::Workspace& workspace, bool dark, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_privacy = new QPushButton(QStringLiteral("Privacy Policy"), this);
    m_privacy->setAccessibleName(QStringLiteral("Open TAV Privacy Policy"));
    m_support = new QPushButton(QStringLiteral("Support"), this);
    m_support->setAccessibleName(QStringLiteral("Open TAV support website"));
    row->addWidget(m_privacy);
    row->addWidget(m_support);
    // At least 16 after the links keeps them at the leading edge.
    row->addSpacerItem(new QSpacerItem(16, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Only these two fixed addresses are ever opened from here.
    const auto open = [this, &workspace](const QUrl& url) {
        // The workspace is captured by reference and used at click time, so it must outlive this
        // widget. The lambda itself is copied into both connections and does not dangle when the
        // constructor returns.
        if (!workspace.openUrl(url))
            emit openFailed(url);
    };
    connect(m_privacy, &QPushButton::clicked, this, [open] { open(TAVController::privacyPolicyURL()); });
    connect(m_support, &QPushButton::clicked, this, [open] { open(TAVController::supportURL()); });
    setDark(dark);
}

void FooterLinks::setDark(bool dark)
{
    // Holds no theme state: the colours last until the next call, so the owner must call this on
    // each theme change.
    theme::styleLinkButton(*m_privacy, dark);
    theme::styleLinkButton(*m_support, dark);
}

} // namespace tav
