/*
 * Turns the caller's `dark` flag into colours, gradients and fonts, and applies them to Qt widgets
 * through fonts, palettes and style sheets. The colour functions at the top feed the styling
 * functions below, which write fixed values into the widget, so a change of scheme shows only
 * after they are called again. Menus work differently: an action carries a destructive mark as a
 * property, and a proxy style installed on the menu reads that mark each time an item is painted.
 * The only state kept here is that pair of proxy styles, one per scheme.
 */
#include "TAV/windows/look/Theme.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>

namespace tav::theme {

QColor rgb(qreal red, qreal green, qreal blue, qreal opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Replaces the alpha rather than scaling it, so a colour that was already translucent loses
    // its former opacity. The parameter is a copy, so the caller's colour stays as it was.
    color.setAlphaF(float(opacity));
    return color;
}

namespace {

QColor white(qreal opacity)
{
    return rgb(1, 1, 1, opacity);
}

} // namespace

QColor themeBlue()
{
    return rgb(0.16, 0.49, 1.0);
}

QColor themeViolet()
{
    return rgb(0.42, 0.31, 0.98);
}

QColor themeCyan()
{
    return rgb(0.13, 0.76, 0.94);
}

QLinearGradient diagonalGradient(const QRectF& rect, std::initializer_list<QColor> stops)
{
    // The gradient runs between the corners of `rect` in the painter's logical coordinates, so
    // `rect` has to be the area actually filled, and a moved or resized area needs a new gradient.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    // Signed on purpose: an empty list gives -1 instead of wrapping round to a huge unsigned
    // value.
    const qsizetype last = qsizetype(stops.size()) - 1;
    qsizetype index = 0;
    for (const QColor& color : stops) {
        // Three stops land at 0, 0.5 and 1. A single stop has `last` equal to 0 and goes to
        // position 0, which avoids dividing 0 by 0. With no stops the loop sets nothing and Qt's
        // default black-to-white gradient remains.
        gradient.setColorAt(last > 0 ? qreal(index) / qreal(last) : 0.0, color);
        ++index;
    }
    return gradient;
}

QLinearGradient themeBackground(bool dark, const QRectF& rect)
{
    if (dark)
        return diagonalGradient(rect, {rgb(0.055, 0.075, 0.15), rgb(0.025, 0.035, 0.085), rgb(0.012, 0.018, 0.045)});
    return diagonalGradient(rect, {rgb(0.965, 0.98, 1.0), rgb(0.89, 0.93, 1.0), rgb(0.82, 0.88, 0.98)});
}

QLinearGradient themePanel(bool dark, bool highlighted, const QRectF& rect)
{
    // Both highlighted fills are translucent, so whatever was painted beneath shows through and
    // tints the result. The dark scheme uses higher alphas, 0.22 and 0.15 against 0.13 and 0.08.
    if (highlighted) {
        return dark ? diagonalGradient(rect, {withOpacity(themeBlue(), 0.22), withOpacity(themeViolet(), 0.15)})
                    : diagonalGradient(rect, {withOpacity(themeBlue(), 0.13), withOpacity(themeViolet(), 0.08)});
    }
    // The dark panel is opaque, while the light one starts as white at 0.82 and only becomes
    // opaque towards the bottom right, so its look depends on the background there.
    return dark ? diagonalGradient(rect, {rgb(0.052, 0.072, 0.135), rgb(0.038, 0.05, 0.1)})
                : diagonalGradient(rect, {white(0.82), rgb(0.89, 0.93, 0.985)});
}

QColor primaryText(bool dark)
{
    return dark ? rgb(0.96, 0.97, 1.0) : rgb(0.055, 0.075, 0.13);
}

QColor secondaryText(bool dark)
{
    return dark ? rgb(0.68, 0.73, 0.84) : rgb(0.34, 0.40, 0.51);
}

QColor insetFill(bool dark, qreal opacity)
{
    return dark ? rgb(0.037, 0.052, 0.1, opacity) : rgb(0.9, 0.93, 0.985, opacity);
}

QColor systemAccent(bool dark)
{
    return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
}

QColor systemGreen(bool dark)
{
    return dark ? QColor(50, 215, 75) : QColor(40, 205, 65);
}

QColor systemOrange(bool dark)
{
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}

QColor systemRed(bool dark)
{
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QColor secondaryLabel(bool dark)
{
    return dark ? white(0.55) : rgb(0, 0, 0, 0.5);
}

// The size is rounded to the nearest whole pixel, so 12.5 becomes 13. Anything below 0.5 would
// become 0, which QFont does not accept as a pixel size.
QFont systemFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font{QString::fromLatin1(fontFamily)};
    // Whole pixels: text widths decide layouts, and fractional sizes would make them depend on
    // the font engine's rounding.
    font.setPixelSize(qRound(pixelSize));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont monospacedFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = systemFont(pixelSize, weight);
    font.setFamily(QString::fromLatin1(monospacedFontFamily));
    // The hint steers Qt's font matching towards another fixed-width font when the named family is
    // not installed.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont font(TextStyle style)
{
    // Headline and body share the 13-pixel size, so the bold weight chosen here is what tells them
    // apart. A caller that passes its own weight to the other overload loses that difference.
    return font(style, style == TextStyle::headline ? QFont::Bold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    switch (style) {
    case TextStyle::title3:
        return systemFont(15, weight);
    case TextStyle::headline:
    case TextStyle::body:
        return systemFont(13, weight);
    case TextStyle::callout:
        return systemFont(12, weight);
    case TextStyle::subheadline:
        return systemFont(11, weight);
    case TextStyle::caption:
    case TextStyle::caption2:
        return systemFont(10, weight);
    }
    // Reached only by a value outside the enumeration. With no `default` label in the switch,
    // compilers can warn when a new style is added without a case.
    return systemFont(13, weight);
}

QFont tracked(QFont font, qreal tracking)
{
    // Absolute spacing is measured in pixels; the percentage mode would read the same number as a
    // scale of the normal spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont eyebrowFont(qreal tracking)
{
    return tracked(systemFont(9, QFont::Bold), tracking);
}

namespace {

QString css(const QColor& color)
{
    // Channels go in as 0 to 255 and alpha as a fraction with three decimals: the light button
    // border becomes "rgba(122, 145, 191, 0.450)". QString::number ignores the locale, so the
    // decimal separator is a point even where the user's language writes a comma, which would
    // break the list of arguments.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

} // namespace

QColor buttonFace(ButtonRole role, bool dark)
{
    // Only the prominent role changes the face. A destructive button gets the plain one, and its
    // red appears in the title colour that `styleButton` picks.
    if (role == ButtonRole::prominent)
        return systemAccent(dark);
    return dark ? QColor::fromRgbF(1, 1, 1, 0.10f) : QColor::fromRgbF(1, 1, 1, 0.92f);
}

QColor buttonBorder(bool dark)
{
    return dark ? rgb(1, 1, 1, 0.16) : rgb(0.48, 0.57, 0.75, 0.45);
}

QColor buttonFocusRing(ButtonRole role, bool dark)
{
    // The accent ring of the plain buttons would vanish on the accent-filled face; that one is
    // ringed in the text colour instead, which stands out from both the face and the card.
    return role == ButtonRole::prominent ? primaryText(dark) : systemAccent(dark);
}

// Each channel is converted from sRGB to linear light, and the weighted sum is the luminance.
// Taking the larger over the smaller makes the order of the arguments irrelevant, and the added
// 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21. Alpha is not
// read, so a translucent colour counts as if it were opaque.
qreal contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void styleButton(QPushButton& button, ButtonRole role, bool dark)
{
    button.setFont(font(TextStyle::body, role == ButtonRole::prominent ? QFont::DemiBold : QFont::Normal));
    button.setMinimumHeight(28);
    button.setCursor(Qt::PointingHandCursor);
    QColor face = buttonFace(role, dark);
    QColor border = buttonBorder(dark);
    QColor text = role == ButtonRole::destructive ? systemRed(dark) : primaryText(dark);
    QColor pressed = dark ? QColor::fromRgbF(1, 1, 1, 0.18f) : QColor::fromRgbF(0.85f, 0.89f, 0.97f, 1);
    // The accent face needs its own border, text and pressed colours. This has to come before the
    // disabled colours are derived, since they start from the final `text`.
    if (role == ButtonRole::prominent) {
        border = face.darker(110);
        text = Qt::white;
        pressed = face.darker(115);
    }
    QColor disabledText = text;
    disabledText.setAlphaF(0.4f);
    // The face's alpha is scaled, not replaced, because plain faces are already translucent: the
    // dark one goes from 0.10 to 0.045. A fixed alpha like the one used for the text would make it
    // stronger instead of fainter.
    QColor disabledFace = face;
    disabledFace.setAlphaF(face.alphaF() * 0.45f);
    // The focus ring is a pixel wider than the border; the padding gives that pixel back, so the
    // button keeps its size.
    button.setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 7px;"
                                        " color: %3; padding: 4px 16px; }"
                                        "QPushButton:pressed { background: %4; }"
                                        "QPushButton:focus { border: 2px solid %6; padding: 3px 15px; }"
                                        "QPushButton:disabled { background: %5; color: %7; border-color: %5; }")
                             .arg(css(face), css(border), css(text), css(pressed), css(disabledFace),
                                 css(buttonFocusRing(role, dark)), css(disabledText)));
}

void styleLinkButton(QPushButton& button, bool dark)
{
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    button.setFont(font(TextStyle::caption));
    button.setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0;"
                                        " color: %1; text-align: left; }"
                                        "QPushButton:hover { text-decoration: underline; }")
                             .arg(css(systemAccent(dark))));
}

void styleSegment(QPushButton& button, bool leading, bool selected, bool dark)
{
    button.setFont(font(TextStyle::callout, selected ? QFont::DemiBold : QFont::Normal));
    button.setMinimumHeight(28);
    button.setCursor(Qt::PointingHandCursor);
    // A selected segment borrows the prominent role, which gives it the accent face and also the
    // focus ring that contrasts with that face.
    const ButtonRole role = selected ? ButtonRole::prominent : ButtonRole::plain;
    const QColor face = buttonFace(role, dark);
    const QColor border = buttonBorder(dark);
    const QColor text = selected ? QColor(Qt::white) : primaryText(dark);
    // The two segments share the line between them: only the leading one draws it.
    const QString corners = leading ? QStringLiteral("border-top-left-radius: 7px; border-bottom-left-radius: 7px;")
                                    : QStringLiteral("border-top-right-radius: 7px; border-bottom-right-radius: 7px;"
                                                     " border-left: none;");
    // The corner rules stand after the `border` shorthand because the second segment's
    // `border-left: none` must override it; placed before, the shorthand would bring the shared
    // line back.
    button.setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; %3 color: %4;"
                       " padding: 4px 12px; }"
                       "QPushButton:focus { border: 2px solid %5; padding: 3px 11px; }")
            .arg(css(face), css(border), corners, css(text), css(buttonFocusRing(role, dark))));
}

void styleMenuButton(QToolButton& button, bool dark)
{
    button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A press opens the menu at once, and the button's own action is not triggered.
    button.setPopupMode(QToolButton::InstantPopup);
    button.setAutoRaise(false);
    button.setFont(font(TextStyle::caption));
    const QColor border = buttonBorder(dark);
    // The style's own indicator sits under the text; the chevron is drawn as the button's
    // right-hand image instead.
    button.setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px;"
                                        " color: %3; padding: 3px 22px 3px 8px; }"
                                        "QToolButton:focus { border: 2px solid %4; padding: 2px 21px 2px 7px; }"
                                        "QToolButton::menu-indicator { image: url(:/TAV/symbols/chevron.up.chevron.down.svg);"
                                        " subcontrol-origin: padding; subcontrol-position: center right;"
                                        " width: 9px; height: 9px; right: 8px; }")
                             .arg(css(buttonFace(ButtonRole::plain, dark)), css(border), css(primaryText(dark)),
                                 css(buttonFocusRing(ButtonRole::plain, dark))));
}

void styleMenuLinkButton(QToolButton& button, bool dark)
{
    button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button.setPopupMode(QToolButton::InstantPopup);
    button.setAutoRaise(true);
    button.setFont(font(TextStyle::caption));
    // The colour goes through the palette because the style sheet below only removes the indicator
    // and says nothing about text. Starting from the button's current palette leaves its other
    // roles unchanged.
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, systemAccent(dark));
    button.setPalette(palette);
    button.setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
}

void styleScrollBar(QScrollBar& bar, bool dark, int width)
{
    const QColor handle
        = dark ? QColor::fromRgbF(1, 1, 1, 0.22f) : QColor::fromRgbF(0.15f, 0.25f, 0.48f, 0.28f);
    // At the default width of 12, the 2-pixel margins leave a handle 8 wide, and its radius of 4
    // gives fully round ends. The zero-height line rules remove the arrow buttons. Only vertical
    // bars are covered. The handle colour is written as #AARRGGBB to keep its alpha, so the dark
    // one becomes "#38ffffff".
    bar.setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 4px; min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(width)
            .arg(handle.name(QColor::HexArgb)));
}

QString plainToolTip(const QString& text)
{
    // Markup characters are escaped, while spaces and line breaks in `text` are preserved.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void styleLabel(QLabel& label, const QFont& labelFont, const QColor& color)
{
    // Without this, QLabel guesses the format and would render a name that looks like markup as
    // rich text.
    label.setTextFormat(Qt::PlainText);
    label.setFont(labelFont);
    setLabelColor(label, color);
}

void setLabelColor(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    // No colour group is given, so the colour applies to the disabled state too, and a disabled
    // label does not grey out by itself.
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

QString lengthCounterText(qsizetype length, qsizetype maximum)
{
    return QStringLiteral("%1/%2").arg(length).arg(maximum);
}

void styleTextField(QLineEdit& field, bool dark)
{
    // Typed text and placeholder get their colours from the palette, as the style sheet sets no
    // `color`. The focus rule keeps the border at one pixel and only recolours it, so no padding
    // has to be adjusted.
    QPalette palette = field.palette();
    palette.setColor(QPalette::Text, primaryText(dark));
    palette.setColor(QPalette::PlaceholderText, secondaryLabel(dark));
    field.setPalette(palette);
    const QColor face = dark ? QColor::fromRgbF(0.02f, 0.03f, 0.07f, 0.85f) : QColor(Qt::white);
    const QColor border
        = dark ? QColor::fromRgbF(1, 1, 1, 0.16f) : QColor::fromRgbF(0.48f, 0.57f, 0.75f, 0.5f);
    const QColor focus = systemAccent(dark);
    field.setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 6px;"
                       " padding: 2px 6px; selection-background-color: %3; }"
                       "QLineEdit:focus { border: 1px solid %3; }")
            .arg(face.name(QColor::HexArgb), border.name(QColor::HexArgb), focus.name(QColor::HexArgb)));
}

namespace {

/// Draws a destructive item's title in red; everything else as the application's style does.
class MenuStyle final : public QProxyStyle {
public:
    // No base style is named, so QProxyStyle forwards to the default one.
    explicit MenuStyle(bool dark)
        : m_dark(dark)
    {
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* menu = qobject_cast<const QMenu*>(widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element == CE_MenuItem && menu && item) {
            // The style option does not say which action it belongs to, so the action is looked up
            // by the centre of the item's rectangle. If none is found there, the item is drawn
            // normally.
            if (const QAction* action = menu->actionAt(item->rect.center()); action && isDestructive(*action)) {
                QStyleOptionMenuItem red(*item);
                const QColor color = systemRed(m_dark);
                // Styles differ in which of these roles they use for item text, so all three are
                // set. The disabled group is left alone, which keeps a disabled destructive item
                // in its usual grey.
                for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
                    red.palette.setColor(QPalette::Active, role, color);
                    red.palette.setColor(QPalette::Inactive, role, color);
                }
                QProxyStyle::drawControl(element, &red, painter, widget);
                // Leaving here keeps the item from being drawn a second time in its ordinary
                // colours.
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    bool m_dark;
};

QProxyStyle* menuStyle(bool dark)
{
    // One per scheme for the process; the application deletes them when it ends.
    static QPointer<QProxyStyle> styles[2];
    QPointer<QProxyStyle>& style = styles[dark ? 1 : 0];
    // The pointer is guarded, so it turns null once the application has deleted the style, and a
    // later application object in the same process gets a new one instead of a dangling pointer.
    if (!style) {
        style = new MenuStyle(dark);
        style->setParent(qApp);
    }
    return style;
}

} // namespace

// `enabled` affects only the opacity, never the track: a disabled switch that is on still returns
// the accent, with 0.4 for the caller to apply when painting.
SwitchLook switchLook(bool on, bool enabled, bool dark)
{
    // Every switch takes the accent; an off one is a neutral track the scheme shows faintly.
    const QColor track = on ? systemAccent(dark) : dark ? rgb(1, 1, 1, 0.22) : rgb(0, 0, 0, 0.14);
    return {track, enabled ? 1.0 : 0.4};
}

QColor switchLabelColor(bool enabled, bool dark)
{
    // The opacity does not depend on whether the switch is on, so `false` is as good as `true`
    // here. Taking it from `switchLook` keeps label and switch dimmed alike.
    return withOpacity(primaryText(dark), switchLook(false, enabled, dark).opacity);
}

void setDestructive(QAction& action, bool destructive)
{
    // The mark is a dynamic property on the action itself, so it applies in whichever styled menu
    // shows the action. The name must match the one `isDestructive` reads.
    action.setProperty("tav.destructive", destructive);
}

bool isDestructive(const QAction& action)
{
    // An action that was never marked returns an invalid variant, which converts to false.
    return action.property("tav.destructive").toBool();
}

void styleMenu(QMenu& menu, bool dark)
{
    // QWidget::setStyle does not take ownership, so menus of one scheme can share a style that
    // outlives them. The scheme is fixed inside that style, so a menu needs this call again when
    // `dark` changes.
    menu.setStyle(menuStyle(dark));
}

} // namespace tav::theme
