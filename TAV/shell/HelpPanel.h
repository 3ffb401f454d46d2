#pragma once
// The small modal help panel of the Help menu: the application icon, a title, how
// to reach support, and "OK". Escape, Return and "OK" all close it.

#include <QDialog>
#include <QString>

class QPushButton;

namespace tav {

class HelpPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* supportEmailAddress = "support@tavimo.app";
    static constexpr int panelWidth = 430;
    static constexpr int iconSize = 64;

    /// The Help menu's one item, which shows this panel.
    static QString menuItemTitle() { return QStringLiteral("TAV Help"); }
    static QString titleText() { return QStringLiteral("Help"); }
    static QString supportText();
    static QString okButtonText() { return QStringLiteral("OK"); }

    /// Drawn on the theme's background in the dark or the light scheme, as every surface of TAV.
    explicit HelpPanel(QWidget* parent = nullptr, bool dark = false);

    QPushButton* okButton() const { return m_okButton; }

    /// Ends the panel (the "OK" button, Return and Escape).
    void dismiss() { accept(); }

    /// Opens a new panel centred on the screen that blocks the rest of the application until it
    /// closes, and deletes itself then; the event loop goes on as it is.
    static void present(bool dark);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_okButton = nullptr;
    bool m_dark = false;
};

} // namespace tav
