#pragma once
// The footer's two links, "Privacy Policy" and "Support", at the leading edge;
// each opens the controller's fixed https address through the workspace, and
// says so when the desktop could not open it.

#include <QUrl>
#include <QWidget>

class QPushButton;

namespace tav {

namespace platform {
class Workspace;
} // namespace platform

class FooterLinks : public QWidget {
    Q_OBJECT
public:
    FooterLinks(platform::Workspace& workspace, bool dark, QWidget* parent = nullptr);

    void setDark(bool dark);
    QPushButton* privacyPolicyLink() const { return m_privacy; }
    QPushButton* supportLink() const { return m_support; }

signals:
    /// The desktop opened nothing for `url` (no web browser is set up, say).
    void openFailed(const QUrl& url);

private:
    QPushButton* m_privacy = nullptr;
    QPushButton* m_support = nullptr;
};

} // namespace tav
