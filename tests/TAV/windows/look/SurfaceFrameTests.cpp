/*
 * Shows cards on real pages and paints their shadows into images, checking both the widget side
 * and the drawing side. A card's shadow is a separate sibling widget, found through the parent's
 * children, and it has to follow the card's geometry, surface, visibility, parent and deletion.
 * The margins the surface reports tie the two sides together: they size the shadow widget, and the
 * painted shadow must have faded out beyond them.
 */
#include "TAV/windows/look/SurfaceFrame.h"
#include "TAV/windows/look/Theme.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tav;

namespace {

/// The other child of `parent` than the card: its shadow.
QWidget* shadowOf(const SurfaceFrame& card, QWidget& parent)
{
    // Other cards are skipped, and so is a widget that does not enclose this card. The plain child
    // in the first test keeps its small default geometry and is therefore not taken for the
    // shadow.
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != &card && !qobject_cast<SurfaceFrame*>(child) && child->geometry().contains(card.geometry()))
            return child;
    }
    return nullptr;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

TEST(SurfaceFrame, ItsShadowFollowsTheCardInItsParent)
{
    QWidget page;
    page.resize(600, 500);
    // Created before the card, so it lies lower in the stack. The order checks below then show
    // that the shadow goes in directly under its card and not at the bottom of the page.
    auto* other = new QWidget(&page);
    auto* card = new SurfaceFrame(TAVSurfaceModifier{true, true, 22}, &page);
    card->setGeometry(60, 50, 300, 200);
    page.show();

    QWidget* shadow = shadowOf(*card, page);
    ASSERT_NE(shadow, nullptr);
    const QMargins margins = card->surface().shadowMargins().toMargins();
    EXPECT_EQ(shadow->geometry(), card->geometry().marginsAdded(margins));
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Stacked just under its card, so the card draws over it.
    const QObjectList order = page.children();
    // Qt keeps child widgets in stacking order, with later ones drawn on top.
    EXPECT_EQ(order.indexOf(shadow) + 1, order.indexOf(card));
    EXPECT_LT(order.indexOf(other), order.indexOf(shadow));

    card->move(100, 120);
    EXPECT_EQ(shadow->geometry(), card->geometry().marginsAdded(margins));
    card->setSurface(TAVSurfaceModifier{true, false, 22});
    // The margins are read anew because the surface has just lost its prominence, and the shadow's
    // reach depends on that.
    EXPECT_EQ(shadow->geometry(), card->geometry().marginsAdded(card->surface().shadowMargins().toMargins()));
    card->hide();
    // isVisibleTo asks for the shadow's own state relative to the page, so the answer does not
    // depend on the page being on screen.
    EXPECT_FALSE(shadow->isVisibleTo(&page));
    card->show();
    EXPECT_TRUE(shadow->isVisibleTo(&page));

    // Moved to another parent, as the window's layouts move cards; the shadow goes along.
    QWidget otherPage;
    otherPage.resize(600, 500);
    card->setParent(&otherPage);
    // QWidget::setParent hides the widget it moves, so the card has to be shown again.
    card->show();
    EXPECT_EQ(shadowOf(*card, page), nullptr);
    ASSERT_NE(shadowOf(*card, otherPage), nullptr);
    delete card;
    // The shadow is the parent's child and not the card's, so Qt's ownership would not remove it
    // along with the card. The card has to see to that.
    EXPECT_TRUE(otherPage.findChildren<QWidget*>().isEmpty());
}

TEST(SurfaceFrame, SitsInALayoutAtItsOwnSize)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(12);
    auto* first = new SurfaceFrame(TAVSurfaceModifier{false, false, 16});
    auto* second = new SurfaceFrame(TAVSurfaceModifier{false, false, 16});
    first->setFixedHeight(80);
    second->setFixedHeight(80);
    layout->addWidget(first);
    layout->addWidget(second);
    page.resize(400, 232);
    page.show();
    // 400 wide less two margins of 30 leaves 340. The second card starts at 30 + 80 + 12 = 122,
    // and 232 is the exact height of both cards, the spacing and the margins, so nothing gets
    // stretched.
    EXPECT_EQ(first->geometry(), QRect(30, 30, 340, 80));
    EXPECT_EQ(second->geometry(), QRect(30, 122, 340, 80));
}

TEST(TAVSurfaceModifier, TheShadowIsTheSameAlongAStretchedEdgeAndFallsBelowTheCard)
{
    for (const bool prominent : {false, true}) {
        SCOPED_TRACE(prominent ? "prominent" : "plain");
        const TAVSurfaceModifier surface{false, prominent, 18};
        QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QRectF card(100, 100, 500, 300);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&image);
            surface.paintShadow(painter, card);
        }
        const int y = int(card.bottom()) + 8;
        // Across the stretched middle of the bottom edge, from near a corner to the centre.
        const int nearCorner = alphaAt(image, int(card.left()) + 80, y);
        EXPECT_GT(nearCorner, 0);
        EXPECT_NEAR(alphaAt(image, 350, y), nearCorner, 1);
        // Left and right mirror each other; the offset pushes the shadow down.
        EXPECT_NEAR(alphaAt(image, int(card.left()) - 6, 250), alphaAt(image, int(card.right()) + 5, 250), 2);
        // Pixels 404 and 95 have their centres 4.5 outside the card's edges at 400 and 100, so the
        // two alphas compare equal distances. The same reasoning gives the uneven -6 and +5 on the
        // left and right.
        EXPECT_GT(alphaAt(image, 350, int(card.bottom()) + 4), alphaAt(image, 350, int(card.top()) - 5));
        EXPECT_EQ(alphaAt(image, 350, int(card.bottom() + surface.shadowMargins().bottom()) + 1), 0);
    }
}

TEST(TAVSurfaceModifier, ProminentAndPlainShareTheirOutline)
{
    const QRectF rect(0, 0, 200, 100);
    for (const bool dark : {false, true}) {
        const TAVSurfaceModifier plain{dark, false, 16};
        const TAVSurfaceModifier prominent{dark, true, 16};
        EXPECT_EQ(plain.strokeGradient(rect).stops(), prominent.strokeGradient(rect).stops());
        EXPECT_NE(plain.fillGradient(rect).stops(), prominent.fillGradient(rect).stops());
        EXPECT_LT(plain.shadow().radius, prominent.shadow().radius);
    }
}
