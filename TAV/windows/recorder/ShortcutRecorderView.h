#pragma once
// The recorder control: a rounded box with one line of text that records a
// trigger or a keyboard action while it has the keyboard focus. It is the
// host of a ShortcutRecorder and only binds it to the widget.

#include "TAV/windows/recorder/ShortcutRecorder.h"
#include "TAV/windows/recorder/ShortcutRecorderDisplay.h"

#include <QWidget>

namespace tav {

class ShortcutRecorderView final : public QWidget, public ShortcutRecorderHost {
    Q_OBJECT
public:
    ShortcutRecorderView(ShortcutRecorder::Mode mode, platform::RecorderPlatform& platform, bool dark,
        QWidget* parent = nullptr);
    ~ShortcutRecorderView() override;

    ShortcutRecorder& recorder() { return m_recorder; }
    const ShortcutRecorder& recorder() const { return m_recorder; }
    /// The accessibility texts; the hosting views set them on every refresh.
    void setAccessibility(const QString& label, const QString& help, const QString& value);
    QString accessibilityValue() const { return m_accessibilityValue; }
    QString accessibilityHelp() const { return m_accessibilityHelp; }

    QSize sizeHint() const override;
    /// The box grows for a text that wraps at its width.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

    // ShortcutRecorderHost
    bool hasWindow() const override;
    bool isFirstResponder() const override { return m_firstResponder; }
    void makeFirstResponder() override;
    void makeNoFirstResponder() override;
    std::optional<QRectF> windowFrame() const override;
    QList<QRectF> openPopupFrames() const override;
    void redraw() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void resign();

    ShortcutRecorder m_recorder;
    const bool m_dark;
    bool m_firstResponder = false;
    QString m_accessibilityValue;
    QString m_accessibilityHelp;
    /// The height the text needed when the layout last heard of it.
    int m_textHeight = ShortcutRecorderDisplay::preferredHeight;
};

} // namespace tav
