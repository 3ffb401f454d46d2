#include "TAV/windows/look/SymbolIcons.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace tav;

TEST(SymbolIcons, EverySymbolTheWindowsNameDrawsInTheAskedColour)
{
    const QStringList used = {
        QStringLiteral("app.badge"), QStringLiteral("app.badge.checkmark"), QStringLiteral("app.dashed"),
        QStringLiteral("app.fill"), QStringLiteral("arrow.down.to.line"), QStringLiteral("arrow.left"),
        QStringLiteral("arrow.right"), QStringLiteral("arrow.right.circle.fill"), QStringLiteral("bolt.fill"),
        QStringLiteral("checkmark"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("chevron.right"),
        QStringLiteral("chevron.up.chevron.down"), QStringLiteral("command"), QStringLiteral("computermouse.fill"),
        QStringLiteral("cursorarrow.click.2"), QStringLiteral("ellipsis.circle"),
        QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("folder"), QStringLiteral("folder.badge.plus"), QStringLiteral("folder.fill"),
        QStringLiteral("globe"), QStringLiteral("info.circle"), QStringLiteral("info.circle.fill"),
        QStringLiteral("keyboard"), QStringLiteral("keyboard.badge.ellipsis"), QStringLiteral("keyboard.fill"),
        QStringLiteral("line.3.horizontal"), QStringLiteral("menubar.rectangle"), QStringLiteral("minus.circle.fill"),
        QStringLiteral("pause.circle.fill"), QStringLiteral("plus"), QStringLiteral("questionmark.circle"),
        QStringLiteral("scroll"), QStringLiteral("shippingbox.fill"), QStringLiteral("slider.horizontal.3"),
        QStringLiteral("speaker.minus.fill"), QStringLiteral("speaker.plus.fill"),
        QStringLiteral("square.and.arrow.down"), QStringLiteral("square.and.arrow.down.on.square"),
        QStringLiteral("square.and.arrow.up"), QStringLiteral("square.stack.3d.up"),
        QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("textformat"), QStringLiteral("trash"),
        QStringLiteral("tray"), QStringLiteral("wave.3.right.circle.fill"), QStringLiteral("xmark"),
    };
    QStringList held = SymbolIcons::names();
    held.sort();
    QStringList sortedUsed = used;
    sortedUsed.sort();
    // Equality works both ways: a listed name without a picture fails, and so does a picture that
    // is not listed. Both lists are sorted first, so the order of names() does not matter.
    EXPECT_EQ(held, sortedUsed);
    const QColor tint(255, 69, 58);
    for (const QString& name : used) {
        SCOPED_TRACE(name.toStdString());
        const QPixmap pixmap = SymbolIcons::pixmap(name, 20, tint, 2.0);
        ASSERT_FALSE(pixmap.isNull());
        // The size asked for is in logical pixels: 20 at a ratio of 2 gives 40 by 40 device
        // pixels.
        EXPECT_EQ(pixmap.size(), QSize(40, 40));
        EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
        // Plain ARGB32 undoes any premultiplied alpha. Without it a half-covered edge pixel would
        // read as a darkened tint and fail the colour check.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        bool onlyTint = true;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Pixels under half coverage are left out, because colours recovered from a low
                // alpha are too coarse for the tolerance of 2 per channel.
                if (qAlpha(pixel) < 128)
                    continue;
                ++covered;
                onlyTint = onlyTint && std::abs(qRed(pixel) - 255) <= 2 && std::abs(qGreen(pixel) - 69) <= 2
                    && std::abs(qBlue(pixel) - 58) <= 2;
            }
        }
        // Something drawn, and not a filled square of a broken picture.
        EXPECT_GT(covered, 40);
        EXPECT_LT(covered, 40 * 40);
        EXPECT_TRUE(onlyTint);
    }
}

TEST(SymbolIcons, CachesPerNameSizeColourAndRatio)
{
    const QString name = QStringLiteral("folder");
    // An equal cacheKey means that the very same pixmap data came back, not a second drawing that
    // looks alike. The calls below change one argument at a time, so leaving any of them out of
    // the cache's key would make one comparison fail.
    const QPixmap first = SymbolIcons::pixmap(name, 16, Qt::white, 1.0);
    EXPECT_EQ(SymbolIcons::pixmap(name, 16, Qt::white, 1.0).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(name, 17, Qt::white, 1.0).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(name, 16, Qt::black, 1.0).cacheKey(), first.cacheKey());
    EXPECT_NE(SymbolIcons::pixmap(name, 16, Qt::white, 2.0).cacheKey(), first.cacheKey());
    EXPECT_TRUE(SymbolIcons::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::white).isNull());
    EXPECT_FALSE(SymbolIcons::icon(name, Qt::white).pixmap(16, 16).isNull());
}

TEST(SymbolIcons, ThePicturesCarryTheirCopyrightText)
{
    // The ":/" path reads from the resources built into the program, so this fails if the text is
    // dropped from them, even while it still lies in the source tree.
    QFile copyright(QStringLiteral(":/TAV/symbols/bootstrap-icons-copyright.txt"));
    ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copyright.readAll().contains("MIT"));
}
