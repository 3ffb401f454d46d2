// Which face draws which part of a shortcut's text, and that what is measured is what is drawn.

#include "TAV/windows/look/KeySymbolText.h"
#include "TAV/windows/look/Theme.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace tav {
namespace {

using theme::textRuns;

// Each row pairs a text and font with the runs textRuns should give, as text and font family.
// Neighbouring characters of one face stay together, so "§ + 5 → ⌃⌥⇧⌘5" makes three runs: "§ + 5 →
// " with its trailing space in the monospaced face, the four modifiers in the proportional one,
// then "5" back in the monospaced one. An empty text gives no run at all.
TEST(KeySymbolText, TheMonospacedFaceTakesTheSymbolsItDrawsSmallFromTheProportionalFace)
{
    const QFont mono = theme::monospacedFont(10, QFont::DemiBold);
    const QFont sans = theme::systemFont(10, QFont::DemiBold);
    const QString m = mono.family(), s = sans.family();
    // If both fonts came out as one family, the expected faces below could not tell a right split
    // from a wrong one, so the test stops here.
    ASSERT_NE(m, s);
    struct Case {
        const char* label;
        QFont font;
        QString text;
        QList<std::pair<QString, QString>> runs; // text, face
    };
    const Case cases[] = {
        {"modifiers before a key", mono, QStringLiteral("⌃⇧⌘4"), {{"⌃⇧⌘", s}, {"4", m}}},
        {"option before a letter", mono, QStringLiteral("⌥E"), {{"⌥", s}, {"E", m}}},
        {"a Hyper output after its trigger", mono, QStringLiteral("§ + 5 → ⌃⌥⇧⌘5"),
            {{"§ + 5 → ", m}, {"⌃⌥⇧⌘", s}, {"5", m}}},
        {"a modifier before a mouse button", mono, QStringLiteral("⌘Mouse Button 6"),
            {{"⌘", s}, {"Mouse Button 6", m}}},
        {"the delete key", mono, QStringLiteral("⌘⌫"), {{"⌘⌫", s}}},
        {"symbols the face draws at full size", mono, QStringLiteral("§ ↑ ⌅ −"), {{"§ ↑ ⌅ −", m}}},
        {"a desktop that names keys in words", mono, QStringLiteral("Ctrl+Shift+4"), {{"Ctrl+Shift+4", m}}},
        {"the proportional face draws all at full size", sans, QStringLiteral("⌃⇧⌘4"), {{"⌃⇧⌘4", s}}},
        {"nothing", mono, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QList<std::pair<QString, QString>> runs;
        for (const theme::TextRun& run : textRuns(c.text, c.font)) {
            runs.append({run.text, run.font.family()});
            // Only the face changes: the symbols stand at the text's own size and weight.
            EXPECT_EQ(run.font.pixelSize(), c.font.pixelSize());
            EXPECT_EQ(run.font.weight(), c.font.weight());
        }
        EXPECT_EQ(runs, c.runs);
    }
}

TEST(KeySymbolText, ALabelMeasuresItsTextAsItDrawsIt)
{
    const QFont mono = theme::monospacedFont(13, QFont::DemiBold);
    theme::KeySymbolLabel label;
    label.setFont(mono);
    QLabel plain;
    plain.setFont(mono);
    for (const QString& text : {QStringLiteral("⌃⌥⇧⌘5"), QStringLiteral("Ctrl+Alt+Shift+Super+5")}) {
        SCOPED_TRACE(text.toStdString());
        label.setText(text);
        plain.setText(text);
        // A lower bound, since a size hint is in whole pixels and may hold more than the bare
        // text. Falling below the advance would cut off the last characters.
        EXPECT_GE(label.sizeHint().width(), theme::runsAdvance(text, mono));
        EXPECT_GE(label.minimumSizeHint().width(), theme::runsAdvance(text, mono));
        // Text in a single run needs no second face, so a plain QLabel with the same font must
        // agree exactly. Text of several runs has no such reference.
        if (textRuns(text, mono).size() == 1) {
            EXPECT_EQ(label.sizeHint(), plain.sizeHint());
        }
    }
}

TEST(KeySymbolText, AnElidedTextFitsAsDrawnAndKeepsBothEnds)
{
    const QFont mono = theme::monospacedFont(8, QFont::DemiBold);
    const QString text = QStringLiteral("⌃⌥⇧⌘⌫ ").repeated(6) + QStringLiteral("END");
    // Widths run from 30 to 156 in steps of 7. The text has 39 characters and mixes both faces, so
    // a cut measured in the monospaced face alone could come out too wide.
    for (qreal width = 30; width <= 160; width += 7) {
        SCOPED_TRACE(width);
        const QString elided = theme::elidedRunsText(text, mono, width);
        EXPECT_LE(theme::runsAdvance(elided, mono), width);
        // The middle goes, both ends stay.
        EXPECT_TRUE(elided.contains(QChar(0x2026)));
        EXPECT_TRUE(elided.startsWith(QStringLiteral("⌃")));
        // Just the last letter of "END" is asked for, as the narrowest widths leave room for very
        // few characters.
        EXPECT_TRUE(elided.endsWith(QStringLiteral("D")));
    }
}

} // namespace
} // namespace tav
