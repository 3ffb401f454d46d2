#pragma once
// Shortcut texts with key symbols, drawn legibly: the monospaced face draws the
// modifier symbols at about half its letter height, so those symbols are taken
// from the proportional face and the rest of the text keeps its own. Every place
// that draws a shortcut's text in the monospaced face draws it through here.

#include <QFont>
#include <QLabel>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

namespace tav::theme {

/// A stretch of a text drawn in one font.
struct TextRun {
    QString text;
    QFont font;
    bool operator==(const TextRun&) const = default;
};

/// Whether the monospaced face draws `character` at about half its letter height: ⌃ ⌥ ⇧ ⌘ and ⌫.
bool isSmallInMonospacedFace(QChar character);
/// `text` in `font` as runs of one font each: in the monospaced family the symbols it draws small
/// come from the proportional family at the same size and weight; in any other font, one run.
/// Empty for an empty text.
QList<TextRun> textRuns(const QString& text, const QFont& font);
/// The width of `text` drawn in its runs, side by side.
qreal runsAdvance(const QString& text, const QFont& font);
/// `text` elided in the middle so that its runs fit `width`.
QString elidedRunsText(const QString& text, const QFont& font, qreal width);
/// Draws `text` in its runs on one line in `box`, vertically centred, horizontally as
/// `alignment` says; a text of one run is drawn exactly as `QPainter::drawText` draws it.
void drawRuns(
    QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text, const QFont& font);

/// A one-line plain-text label that draws its text in runs; `text()` stays the text shown.
class KeySymbolLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tav::theme
