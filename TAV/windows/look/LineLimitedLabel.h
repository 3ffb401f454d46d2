#pragma once
// A label that wraps its text onto at most a given number of lines and ends the
// last one with an ellipsis when the text is longer: a name that wraps instead
// of being cut off, yet never grows the row past its lines. Always plain text.

#include <QColor>
#include <QFont>
#include <QWidget>

namespace tav {

class LineLimitedLabel : public QWidget {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int maximumLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    void setTextFont(const QFont& font);
    void setTextColor(const QColor& color);

    /// The lines `text` takes at `width` in `font`, the last one elided when more would be needed.
    static QStringList layoutLines(const QString& text, const QFont& font, qreal width, int maximumLines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maximumLines;
    QString m_text;
    QFont m_font;
    QColor m_color;
};

} // namespace tav
