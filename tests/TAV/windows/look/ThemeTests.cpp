// The theme's decisions that are values rather than pixels.

#include "TAV/windows/look/Theme.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

/// `top` laid over the opaque `bottom`, as the screen shows it.
QColor over(const QColor& top, const QColor& bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

TEST(Theme, EveryButtonsFocusRingStandsOutFromItsFaceAndTheCard)
{
    for (const bool dark : {false, true}) {
        const QColor card = theme::themePanel(dark, false, QRectF(0, 0, 100, 100)).stops().first().second;
        for (const auto role : {theme::ButtonRole::plain, theme::ButtonRole::prominent, theme::ButtonRole::destructive}) {
            SCOPED_TRACE(::testing::Message() << (dark ? "dark " : "light ") << int(role));
            const QColor face = over(theme::buttonFace(role, dark), over(card, Qt::white));
            const QColor ring = theme::buttonFocusRing(role, dark);
            // WCAG's 3:1 for what a control's state needs to be seen.
            EXPECT_GE(theme::contrastRatio(ring, face), 3.0);
            EXPECT_GE(theme::contrastRatio(ring, over(card, dark ? Qt::black : Qt::white)), 3.0);
        }
    }
    EXPECT_NEAR(theme::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(theme::contrastRatio(Qt::red, Qt::red), 1.0, 1e-9);
}

TEST(Theme, EverySwitchTakesTheAccentAndADisabledOneLooksDisabled)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_EQ(theme::switchLook(true, true, dark).track, theme::systemAccent(dark));
        EXPECT_NE(theme::switchLook(false, true, dark).track, theme::systemAccent(dark));
        for (const bool on : {false, true}) {
            EXPECT_EQ(theme::switchLook(on, true, dark).opacity, 1);
            // Dimmed enough to tell from an enabled off switch at a glance.
            EXPECT_LE(theme::switchLook(on, false, dark).opacity, 0.5);
            EXPECT_EQ(theme::switchLook(on, false, dark).track, theme::switchLook(on, true, dark).track);
        }
        EXPECT_EQ(theme::switchLabelColor(true, dark), theme::primaryText(dark));
        EXPECT_LT(theme::switchLabelColor(false, dark).alphaF(), 0.5);
    }
}

} // namespace
} // namespace tav
