/*
 * Draws the application's controls in a glassy style on top of LookAndFeel_V2: buttons, tick
 * boxes, progress bars, scroll bars, sliders, combo boxes, menus, title bars and title-bar
 * buttons. Most shapes come from addRoundedOutline() and are filled by drawGlassShape() or
 * drawShinyShape(), with colours shaded by deriveBaseColour() from the control's state. The
 * constructor fixes the colour scheme. The sans-serif faces pinned by setSansSerifTypefaces() live
 * in one static shared by every instance. Buttons, text editors and combo boxes get a focus mark
 * only when the keyboardFocus tracker says the keyboard is in use.
 */
#include "lookandfeel/TemplateLookAndFeel.h"
#include "lookandfeel/GlassWindowButton.h"
#include "lookandfeel/WindowColourIds.h"

#include <cmath>

using namespace juce;

namespace
{
    // The arc angles below are in radians, measured clockwise from twelve o'clock, as Path::addArc
    // takes them.
    constexpr auto pi = MathConstants<float>::pi;

    // Truncation, not rounding: the clip boxes of the side shading are meant to land on
    // the pixel that the lozenge starts in.
    int truncated (float v) { return (int) v; }

    // Returns false at the first NaN or infinity; an empty list counts as finite.
    bool allFinite (std::initializer_list<float> values)
    {
        for (auto v : values)
            if (! std::isfinite (v))
                return false;

        return true;
    }

    // Both faces stay null until setSansSerifTypefaces() is called; a null face leaves that weight
    // to the framework.
    struct SansSerifTypefaces
    {
        Typeface::Ptr regular, bold;
    };

    // A function-local static, made on first use and shared by every look-and-feel instance, so
    // faces pinned through one of them apply to all.
    SansSerifTypefaces& pinnedSansSerif()
    {
        static SansSerifTypefaces faces;
        return faces;
    }
} // namespace

//==============================================================================
TemplateLookAndFeel::TemplateLookAndFeel()
{
    setColourScheme();
}

TemplateLookAndFeel::~TemplateLookAndFeel() = default;

void TemplateLookAndFeel::setColourScheme()
{
    // Rows that merely repeat LookAndFeel_V2's value are set too, so the drawing does not
    // depend on which defaults a framework version happens to ship.
    static constexpr std::pair<int, uint32> scheme[] = {
        { TextEditor::focusedOutlineColourId, 0xb2808080 },
        { ScrollBar::backgroundColourId, 0x00000000 },
        { ScrollBar::thumbColourId, 0xffffffff },
        { PopupMenu::backgroundColourId, 0xffffffff },
        { PopupMenu::textColourId, 0xff000000 },
        { PopupMenu::highlightedTextColourId, 0xffffffff },
        { PopupMenu::highlightedBackgroundColourId, 0xb2808080 },
        { ComboBox::backgroundColourId, 0xffffffff },
        { ComboBox::outlineColourId, 0xb2808080 },
        { ComboBox::buttonColourId, 0xffffffff },
        { ComboBox::textColourId, 0xff000000 },
        { Slider::backgroundColourId, 0xffffffff },
        { ProgressBar::backgroundColourId, 0xffffffff },
        { ProgressBar::foregroundColourId, 0xffd3d3d3 },
        { TooltipWindow::backgroundColourId, 0xffffffff },
        { TooltipWindow::textColourId, 0xff000000 },
        { TextButton::buttonColourId, 0xffffffff },
        { TextButton::buttonOnColourId, 0xff4444ff },
        { TextButton::textColourOffId, 0xff000000 },
        { TextButton::textColourOnId, 0xff000000 },

        // Every application window sets its own; this only spares a window that forgets
        // from the framework's "colour not found" assertion.
        { WindowColourIds::titleBarColourId, WindowColourIds::titleBarColour },
    };

    // Each row becomes a colour of this look; a component that sets the same id on itself still
    // takes its own.
    for (auto [id, argb] : scheme)
        setColour (id, Colour (argb));
}

//==============================================================================
void TemplateLookAndFeel::setSansSerifTypefaces (Typeface::Ptr regular, Typeface::Ptr bold)
{
    // Replaces both faces at once; passing a null Ptr for one weight hands that weight back to the
    // framework's own lookup.
    pinnedSansSerif() = { std::move (regular), std::move (bold) };

    // The cache keeps whatever face a font name was resolved to before.
    Typeface::clearTypefaceCache();
}

Typeface::Ptr TemplateLookAndFeel::getTypefaceForFont (const Font& font)
{
    // Only fonts asking for the default sans-serif name are redirected. A bold font takes the bold
    // face and any other takes the regular one; an empty slot falls through to the base lookup.
    if (font.getTypefaceName() == Font::getDefaultSansSerifFontName())
    {
        const auto& pinned = pinnedSansSerif();

        if (auto face = font.isBold() ? pinned.bold : pinned.regular)
            return face;
    }

    return LookAndFeel_V2::getTypefaceForFont (font);
}

//==============================================================================
Colour TemplateLookAndFeel::deriveBaseColour (Colour colour, bool hasKeyboardFocus,
                                              bool isMouseOverButton, bool isButtonDown)
{
    // Focus raises the saturation by 1.3, otherwise it drops to 0.9. Pressed outranks hover,
    // contrasting by 0.2 instead of 0.1, so a control both hovered and pressed draws as pressed.
    const auto c = colour.withMultipliedSaturation (hasKeyboardFocus ? 1.3f : 0.9f);

    if (isButtonDown)
        return c.contrasting (0.2f);

    if (isMouseOverButton)
        return c.contrasting (0.1f);

    return c;
}

void TemplateLookAndFeel::addRoundedOutline (Path& path, float x, float y, float width, float height,
                                             float cornerRadius,
                                             bool curveTopLeft, bool curveTopRight,
                                             bool curveBottomLeft, bool curveBottomRight)
{
    // Traces the rectangle clockwise from its top-left corner, each corner either a quarter arc of
    // radius cs drawn in a 2cs square or a sharp corner. Every caller in this file keeps cs within
    // half the width and the height, so the arcs never cross.
    const auto cs = cornerRadius;
    const auto cs2 = 2.0f * cs;

    if (curveTopLeft)
    {
        path.startNewSubPath (x, y + cs);
        // The arc runs from nine o'clock (1.5 pi) to twelve (2 pi): it begins at the subpath's
        // start (x, y + cs) and ends at (x + cs, y).
        path.addArc (x, y, cs2, cs2, pi * 1.5f, pi * 2.0f);
    }
    else
    {
        path.startNewSubPath (x, y);
    }

    if (curveTopRight)
    {
        path.lineTo (x + width - cs, y);
        // This corner runs from twelve to three o'clock; the later corners continue clockwise,
        // three to six, then six to nine.
        path.addArc (x + width - cs2, y, cs2, cs2, 0.0f, pi * 0.5f);
    }
    else
    {
        path.lineTo (x + width, y);
    }

    if (curveBottomRight)
    {
        path.lineTo (x + width, y + height - cs);
        path.addArc (x + width - cs2, y + height - cs2, cs2, cs2, pi * 0.5f, pi);
    }
    else
    {
        path.lineTo (x + width, y + height);
    }

    if (curveBottomLeft)
    {
        path.lineTo (x + cs, y + height);
        path.addArc (x, y + height - cs2, cs2, cs2, pi, pi * 1.5f);
    }
    else
    {
        path.lineTo (x, y + height);
    }

    // Closing draws the left edge back to the start, whichever kind of corner the top-left is.
    path.closeSubPath();
}

void TemplateLookAndFeel::drawGlassShape (Graphics& g, float x, float y, float width, float height,
                                          const Colour& colour, float outlineThickness,
                                          bool flatOnLeft, bool flatOnRight, bool flatOnTop, bool flatOnBottom)
{
    // Non-finite geometry would make the integer clip boxes below undefined behaviour.
    if (! allFinite ({ x, y, width, height, outlineThickness }))
        return;

    // A shape no wider or taller than its outline is skipped; a progress bar at 0 passes width 0
    // and so draws no fill.
    if (width <= outlineThickness || height <= outlineThickness)
        return;

    const auto intX = truncated (x);
    const auto intY = truncated (y);
    const auto intW = truncated (width);
    const auto intH = truncated (height);

    // Half the shorter side, so the ends are full semicircles: 80 by 20 gives cs = 10.
    const auto cs = jmin (width * 0.5f, height * 0.5f);
    // For 80 by 20 this gives 15 + 0 = 15 pixels of side shading; for 10 by 20, where cs = 5, it
    // gives 15 + 10 = 25.
    const auto edgeShadeWidth = height * 0.75f + (height - cs * 2.0f);
    const auto intE = truncated (edgeShadeWidth);

    // A corner is rounded only where neither side it joins is flat against a neighbour.
    const auto topLeft = ! (flatOnLeft || flatOnTop);
    const auto topRight = ! (flatOnRight || flatOnTop);
    const auto bottomLeft = ! (flatOnLeft || flatOnBottom);
    const auto bottomRight = ! (flatOnRight || flatOnBottom);

    Path outline;
    addRoundedOutline (outline, x, y, width, height, cs, topLeft, topRight, bottomLeft, bottomRight);

    {
        // A vertical body gradient: darkened at the top and bottom edges, fading to 30 % alpha
        // just inside them, and reaching the full colour at 40 % of the height.
        ColourGradient body (colour.darker (0.2f), 0, y, colour.darker (0.2f), 0, y + height, false);
        body.addColour (0.03, colour.withMultipliedAlpha (0.3f));
        body.addColour (0.4, colour);
        body.addColour (0.97, colour.withMultipliedAlpha (0.3f));

        g.setGradientFill (body);
        g.fillPath (outline);
    }

    // A radial shade centred edgeShadeWidth in from the left edge at mid-height, darkest at the
    // edge itself.
    ColourGradient shade (Colours::transparentBlack, x + edgeShadeWidth, y + height * 0.5f,
                          colour.darker (0.2f), x, y + height * 0.5f, true);
    // With cs = 10 and edgeShadeWidth = 15, the stops fall at 1 - 5/15 = 0.67 (transparent) and 1
    // - 2.5/15 = 0.83, so only the outer third of the radius darkens.
    shade.addColour (1.0 - (cs * 0.5f) / edgeShadeWidth, Colours::transparentBlack);
    shade.addColour (1.0 - (cs * 0.25f) / edgeShadeWidth, colour.darker (0.2f).withMultipliedAlpha (0.3f));

    // The left shading needs a fully rounded left end, with left, top and bottom all unflattened;
    // the clip keeps it to the left strip.
    if (! (flatOnLeft || flatOnTop || flatOnBottom))
    {
        // The saved state restores the clip and the fill once the strip is painted.
        Graphics::ScopedSaveState state (g);
        g.setGradientFill (shade);
        g.reduceClipRegion (intX, intY, intE, intH);
        g.fillPath (outline);
    }

    if (! (flatOnRight || flatOnTop || flatOnBottom))
    {
        // The same shade mirrored: its centre sits edgeShadeWidth in from the right edge and its
        // outer point on the right edge.
        shade.point1.setX (x + width - edgeShadeWidth);
        shade.point2.setX (x + width);

        Graphics::ScopedSaveState state (g);
        g.setGradientFill (shade);
        g.reduceClipRegion (intX + intW - intE, intY, intE + 2, intH);
        g.fillPath (outline);
    }

    {
        // The highlight sits 0.4 cs in from each rounded side and 0.1 cs below the top, and is 40
        // % of the height tall.
        const auto leftIndent = flatOnLeft ? 0.0f : cs * 0.4f;
        const auto rightIndent = flatOnRight ? 0.0f : cs * 0.4f;

        Path highlight;
        addRoundedOutline (highlight,
                           x + leftIndent, y + cs * 0.1f,
                           width - leftIndent - rightIndent, height * 0.4f,
                           cs * 0.4f, topLeft, topRight, bottomLeft, bottomRight);

        // brighter (10.0f) takes the colour close to white; it fades to transparent between 6 %
        // and 40 % of the height.
        g.setGradientFill (ColourGradient (colour.brighter (10.0f), 0, y + height * 0.06f,
                                           Colours::transparentWhite, 0, y + height * 0.4f, false));
        g.fillPath (highlight);
    }

    // The outline is stroked last so it lies over every fill.
    g.setColour (colour.darker (0.4f).withMultipliedAlpha (1.5f));
    g.strokePath (outline, PathStrokeType (outlineThickness));
}

void TemplateLookAndFeel::drawShinyShape (Graphics& g, float x, float y, float width, float height,
                                          float maxCornerRadius, const Colour& colour, float outlineThickness,
                                          bool flatOnLeft, bool flatOnRight, bool flatOnTop, bool flatOnBottom)
{
    // The same guards as drawGlassShape, except the shape must be a tenth larger than the outline
    // thickness.
    if (! allFinite ({ x, y, width, height, maxCornerRadius, outlineThickness }))
        return;

    if (width <= outlineThickness * 1.1f || height <= outlineThickness * 1.1f)
        return;

    // A maxCornerRadius of 0 gives square corners, as the menu bar and the bar slider use.
    const auto cs = jmin (maxCornerRadius, width * 0.5f, height * 0.5f);

    Path outline;
    addRoundedOutline (outline, x, y, width, height, cs,
                       ! (flatOnLeft || flatOnTop), ! (flatOnRight || flatOnTop),
                       ! (flatOnLeft || flatOnBottom), ! (flatOnRight || flatOnBottom));

    // The tint jumps between 50 % and 51 % of the height, splitting the shape into a lighter upper
    // half and a bluish lower half.
    ColourGradient body (colour.overlaidWith (Colours::white.withAlpha (0.0f)), 0, y,
                         colour.overlaidWith (Colours::blue.withAlpha (0.03f)), 0, y + height, false);
    body.addColour (0.5, colour.overlaidWith (Colours::white.withAlpha (0.2f)));
    body.addColour (0.51, colour.overlaidWith (Colours::blue.withAlpha (0.07f)));

    g.setGradientFill (body);
    g.fillPath (outline);

    g.setColour (Colours::black.withAlpha (0.5f));
    g.strokePath (outline, PathStrokeType (outlineThickness));
}

//==============================================================================
void TemplateLookAndFeel::drawButtonBackground (Graphics& g, Button& button, const Colour& backgroundColour,
                                                bool isMouseOverButton, bool isButtonDown)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    const auto enabled = button.isEnabled();

    // The outline weight follows the state: 0.4 disabled, 1.2 hovered or pressed, 0.7 otherwise.
    const auto outlineThickness = ! enabled                           ? 0.4f
                                  : (isButtonDown || isMouseOverButton) ? 1.2f
                                                                      : 0.7f;
    const auto half = outlineThickness * 0.5f;

    // A connected side runs almost to the edge (0.1) to meet its neighbour. A free side is inset
    // by half the stroke so the outline stays inside the bounds: an idle button 100 wide draws
    // from 0.35 over 99.3.
    const auto indentLeft = button.isConnectedOnLeft() ? 0.1f : half;
    const auto indentRight = button.isConnectedOnRight() ? 0.1f : half;
    const auto indentTop = button.isConnectedOnTop() ? 0.1f : half;
    const auto indentBottom = button.isConnectedOnBottom() ? 0.1f : half;

    // hasKeyboardFocus (true) also counts focus held by a child; a disabled button is drawn at
    // half alpha.
    const auto base = deriveBaseColour (backgroundColour, button.hasKeyboardFocus (true),
                                        isMouseOverButton, isButtonDown)
                          .withMultipliedAlpha (enabled ? 1.0f : 0.5f);

    drawGlassShape (g, indentLeft, indentTop,
                    width - indentLeft - indentRight, height - indentTop - indentBottom,
                    base, outlineThickness,
                    button.isConnectedOnLeft(), button.isConnectedOnRight(),
                    button.isConnectedOnTop(), button.isConnectedOnBottom());

    // The mark follows the capsule with radius height / 2 and stays square on a connected left or
    // right side; top and bottom connections do not shape it.
    if (keyboardFocus.showsFocusOf (button))
        drawKeyboardFocusMark (g, { width, height }, height * 0.5f, button.isConnectedOnLeft(), button.isConnectedOnRight());
}

void TemplateLookAndFeel::drawKeyboardFocusMark (Graphics& g, Rectangle<float> area, float cornerRadius,
                                                 bool flatOnLeft, bool flatOnRight) const
{
    constexpr auto thickness = 2.0f;
    // The inset is half the stroke plus one, so the 2-pixel line sits a pixel inside the area. A
    // 100 by 24 button gets a 96 by 20 mark at (2, 2) with radius min (12 - 2, 10, 48) = 10.
    const auto inside = area.reduced (thickness * 0.5f + 1.0f);
    // A corner radius of 0, as editors and combo boxes pass, goes negative once thickness is
    // subtracted and is clamped to a square mark.
    const auto radius = jmax (0.0f, jmin (cornerRadius - thickness, inside.getHeight() * 0.5f, inside.getWidth() * 0.5f));

    Path mark;
    addRoundedOutline (mark, inside.getX(), inside.getY(), inside.getWidth(), inside.getHeight(), radius,
                       ! flatOnLeft, ! flatOnRight, ! flatOnLeft, ! flatOnRight);

    g.setColour (keyboardFocusColour);
    g.strokePath (mark, PathStrokeType (thickness));
}

void TemplateLookAndFeel::drawTickBox (Graphics& g, Component&, float x, float y, float w, float h,
                                       bool ticked, bool isEnabled, bool isMouseOverButton, bool isButtonDown)
{
    // The box is 70 % of the width and centred vertically. Focus is always passed as true, so the
    // sphere always gets the raised saturation.
    const auto boxSize = w * 0.7f;
    const auto colour = isEnabled ? controlColour : controlColour.withMultipliedAlpha (0.5f);
    const auto thickness = ! isEnabled                            ? 0.3f
                           : (isButtonDown || isMouseOverButton) ? 1.1f
                                                                 : 0.5f;

    drawGlassSphere (g, x, y + (h - boxSize) * 0.5f, boxSize,
                     deriveBaseColour (colour, true, isMouseOverButton, isButtonDown), thickness);

    if (ticked)
    {
        Path tick;
        // The tick is laid out in a 9 by 9 box, then scaled to w by h and moved to (x, y). For an
        // 18 by 18 area it runs from (3, 6) through (6, 12) to (12, 0), offset by x and y.
        tick.startNewSubPath (1.5f, 3.0f);
        tick.lineTo (3.0f, 6.0f);
        tick.lineTo (6.0f, 0.0f);

        g.setColour (isEnabled ? Colours::black : Colours::grey);
        g.strokePath (tick, PathStrokeType (2.5f),
                      AffineTransform::scale (w / 9.0f, h / 9.0f).translated (x, y));
    }
}

//==============================================================================
void TemplateLookAndFeel::drawProgressBar (Graphics& g, ProgressBar& progressBar, int width, int height,
                                           double progress, const String& textToShow)
{
    const auto background = progressBar.findColour (ProgressBar::backgroundColourId);
    const auto foreground = progressBar.findColour (ProgressBar::foregroundColourId);

    g.fillAll (background);

    // A one-pixel border; the fill below stays inside it.
    g.setColour (background.contrasting (0.2f));
    g.drawRect (0, 0, width, height, 1);

    // The framework passes a negative value for a bar of unknown length; like any value
    // outside 0..1 (or NaN) it must not stretch the fill beyond the bar.
    const auto limitedProgress = std::isfinite (progress) ? progress : 0.0;
    // A bar 202 wide fills 100 at progress 0.5; -1 clamps to 0 and 2 clamps to 200.
    const auto fillWidth = jlimit (0.0, width - 2.0, (width - 2.0) * limitedProgress);

    // Flat on every side, so the fill has square ends and no side shading: only the body, the
    // highlight and the outline.
    drawGlassShape (g, 1.0f, 1.0f, (float) fillWidth, (float) (height - 2),
                    foreground, 0.5f, true, true, true, true);

    drawProgressText (g, progressBar, width, height, textToShow);
}

void TemplateLookAndFeel::drawProgressText (Graphics& g, ProgressBar& progressBar, int width, int height,
                                            const String& text)
{
    if (text.isEmpty())
        return;

    // Picks a colour that contrasts with both the fill and the background, since the text crosses
    // from one to the other.
    g.setColour (Colour::contrasting (progressBar.findColour (ProgressBar::foregroundColourId),
                                      progressBar.findColour (ProgressBar::backgroundColourId)));
    g.setFont (Font ((float) height * 0.6f));
    g.drawText (text, 0, 0, width, height, Justification::centred, false);
}

//==============================================================================
void TemplateLookAndFeel::drawScrollbarButton (Graphics& g, ScrollBar& scrollbar, int width, int height,
                                               int buttonDirection, bool, bool, bool isButtonDown)
{
    const auto w = (float) width;
    const auto h = (float) height;

    Path p;

    // Direction 0 is up, 1 right, 2 down and 3 left, going by where each triangle's apex points;
    // any other value leaves the path empty, so nothing is drawn.
    switch (buttonDirection)
    {
        case 0: p.addTriangle (w * 0.5f, h * 0.2f, w * 0.1f, h * 0.7f, w * 0.9f, h * 0.7f); break;
        case 1: p.addTriangle (w * 0.8f, h * 0.5f, w * 0.3f, h * 0.1f, w * 0.3f, h * 0.9f); break;
        case 2: p.addTriangle (w * 0.5f, h * 0.8f, w * 0.1f, h * 0.3f, w * 0.9f, h * 0.3f); break;
        case 3: p.addTriangle (w * 0.2f, h * 0.5f, w * 0.7f, h * 0.1f, w * 0.7f, h * 0.9f); break;
        default: break;
    }

    const auto thumb = scrollbar.findColour (ScrollBar::thumbColourId);
    g.setColour (isButtonDown ? thumb.contrasting (0.2f) : thumb);
    g.fillPath (p);

    g.setColour (Colours::black.withAlpha (0.5f));
    g.strokePath (p, PathStrokeType (0.5f));
}

void TemplateLookAndFeel::drawScrollbar (Graphics& g, ScrollBar& scrollbar, int x, int y, int width, int height,
                                         bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                         bool, bool)
{
    g.fillAll (scrollbar.findColour (ScrollBar::backgroundColourId));

    // The slot is inset 1 pixel only when the bar is thicker than 15, and the thumb always sits
    // one pixel further in: a bar 16 wide gives insets 1 and 2.
    const auto slotIndent = jmin (width, height) > 15 ? 1 : 0;
    const auto thumbIndent = slotIndent + 1;
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;

    Path slot, thumb;
    float gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;

    // The corner radius is half the bar's thickness, so both ends are round.
    slot.addRoundedRectangle (fx + (float) slotIndent, fy + (float) slotIndent,
                              fw - (float) (slotIndent * 2), fh - (float) (slotIndent * 2),
                              ((isScrollbarVertical ? fw : fh) - (float) (slotIndent * 2)) * 0.5f);

    if (isScrollbarVertical)
    {
        // A thumbSize of 0 leaves the thumb path empty.
        if (thumbSize > 0)
            thumb.addRoundedRectangle (fx + (float) thumbIndent, (float) (thumbStartPosition + thumbIndent),
                                       fw - (float) (thumbIndent * 2), (float) (thumbSize - thumbIndent * 2),
                                       (fw - (float) (thumbIndent * 2)) * 0.5f);
        // The first gradient runs only across the bar's thickness, from its edge to 70 % of it;
        // the other axis stays 0 in both points.
        gx1 = fx;
        gx2 = fx + fw * 0.7f;
    }
    else
    {
        if (thumbSize > 0)
            thumb.addRoundedRectangle ((float) (thumbStartPosition + thumbIndent), fy + (float) thumbIndent,
                                       (float) (thumbSize - thumbIndent * 2), fh - (float) (thumbIndent * 2),
                                       (fh - (float) (thumbIndent * 2)) * 0.5f);
        gy1 = fy;
        gy2 = fy + fh * 0.7f;
    }

    const auto thumbColour = scrollbar.findColour (ScrollBar::thumbColourId);

    g.setGradientFill (ColourGradient (thumbColour.overlaidWith (Colours::black.withAlpha (0.27f)), gx1, gy1,
                                       thumbColour.overlaidWith (Colours::black.withAlpha (0.1f)), gx2, gy2, false));
    g.fillPath (slot);

    // The second pass moves only the cross-axis points, shading the far 40 % of the slot a little
    // darker.
    if (isScrollbarVertical)
    {
        gx1 = fx + fw * 0.6f;
        gx2 = fx + fw;
    }
    else
    {
        gy1 = fy + fh * 0.6f;
        gy2 = fy + fh;
    }

    g.setGradientFill (ColourGradient (Colours::transparentBlack, gx1, gy1,
                                       Colours::black.withAlpha (0.1f), gx2, gy2, false));
    g.fillPath (slot);

    g.setColour (thumbColour);
    g.fillPath (thumb);

    {
        Graphics::ScopedSaveState state (g);

        // Clipped to the far half of the bar's thickness, the faint gradient darkens only that
        // side of the thumb.
        if (isScrollbarVertical)
            g.reduceClipRegion (x + width / 2, y, width, height);
        else
            g.reduceClipRegion (x, y + height / 2, width, height);

        g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.05f), gx1, gy1,
                                           Colours::transparentBlack, gx2, gy2, false));
        g.fillPath (thumb);
    }

    g.setColour (Colours::black.withAlpha (0.3f));
    g.strokePath (thumb, PathStrokeType (0.4f));
}

ImageEffectFilter* TemplateLookAndFeel::getScrollbarEffect()
{
    // No image effect is applied, so the thumb is painted as drawn.
    return nullptr;
}

//==============================================================================
void TemplateLookAndFeel::drawTextEditorOutline (Graphics& g, int width, int height, TextEditor& editor)
{
    // A disabled editor gets no outline at all.
    if (! editor.isEnabled())
        return;

    const auto shadow = editor.findColour (TextEditor::shadowColourId);

    // A focused, editable editor gets a 2-pixel focused outline and a deeper bevel (4) at 75 % of
    // the shadow colour; any other editor gets a 1-pixel outline and a bevel of 3.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
    {
        g.setColour (editor.findColour (TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, width, height, 2);

        g.setOpacity (1.0f);
        const auto bevel = shadow.withMultipliedAlpha (0.75f);
        drawBevel (g, 0, 0, width, height + 2, 4, bevel, bevel, true);
    }
    else
    {
        g.setColour (editor.findColour (TextEditor::outlineColourId));
        g.drawRect (0, 0, width, height, 1);

        g.setOpacity (1.0f);
        drawBevel (g, 0, 0, width, height + 2, 3, shadow, shadow, true);
    }

    // Radius 0 makes this a square mark around the editor.
    if (keyboardFocus.showsFocusOf (editor))
        drawKeyboardFocusMark (g, { (float) width, (float) height }, 0.0f);
}

//==============================================================================
void TemplateLookAndFeel::drawPopupMenuBackground (Graphics& g, int width, int height)
{
    const auto background = findColour (PopupMenu::backgroundColourId);

    g.fillAll (background);

    // A faint tint on every third one-pixel row gives the menu its striped background.
    g.setColour (background.overlaidWith (Colour (0xffadd8e6).withAlpha (0.17f)));

    for (int i = 0; i < height; i += 3)
        g.fillRect (0, i, width, 1);

    g.setColour (findColour (PopupMenu::textColourId).withAlpha (0.6f));
    g.drawRect (0, 0, width, height, 1);
}

void TemplateLookAndFeel::drawMenuBarBackground (Graphics& g, int width, int height, bool,
                                                 MenuBarComponent& menuBar)
{
    // No focus, hover or press is passed, so only the 0.9 saturation step changes the popup
    // background colour.
    const auto base = deriveBaseColour (menuBar.findColour (PopupMenu::backgroundColourId), false, false, false);

    // The shape extends 4 pixels past each side, so its left and right outline fall outside the
    // bar and only the top and bottom edges show.
    if (menuBar.isEnabled())
        drawShinyShape (g, -4.0f, 0.0f, (float) width + 8.0f, (float) height, 0.0f,
                        base, 0.4f, true, true, true, true);
    else
        g.fillAll (base);
}

//==============================================================================
void TemplateLookAndFeel::drawComboBox (Graphics& g, int width, int height, bool isButtonDown,
                                        int buttonX, int buttonY, int buttonW, int buttonH, ComboBox& box)
{
    const auto enabled = box.isEnabled();

    g.fillAll (box.findColour (ComboBox::backgroundColourId));

    g.setColour (box.findColour (ComboBox::outlineColourId));
    // The frame thickens to 2 only when the box itself, not a child, has the focus.
    g.drawRect (0, 0, width, height, enabled && box.hasKeyboardFocus (false) ? 2 : 1);

    // The button's outline weight is 0.3 disabled, 1.2 pressed and 0.5 otherwise; the glass is
    // inset by that amount on every side.
    const auto t = ! enabled ? 0.3f : isButtonDown ? 1.2f
                                                   : 0.5f;

    const auto base = deriveBaseColour (box.findColour (ComboBox::buttonColourId),
                                        box.hasKeyboardFocus (true), false, isButtonDown)
                          .withMultipliedAlpha (enabled ? 1.0f : 0.5f);

    const auto bx = (float) buttonX;
    const auto by = (float) buttonY;
    const auto bw = (float) buttonW;
    const auto bh = (float) buttonH;

    drawGlassShape (g, bx + t, by + t, bw - 2.0f * t, bh - 2.0f * t, base, t, true, true, true, true);

    if (enabled)
    {
        // Two triangles, each spanning the middle 40 % of the button's width: one points up with
        // its apex at 25 % of the height and its base at 45 %, the other points down from 55 % to
        // 75 %.
        constexpr auto arrowX = 0.3f;
        constexpr auto arrowH = 0.2f;

        Path arrows;
        arrows.addTriangle (bx + bw * 0.5f, by + bh * (0.45f - arrowH),
                            bx + bw * (1.0f - arrowX), by + bh * 0.45f,
                            bx + bw * arrowX, by + bh * 0.45f);
        arrows.addTriangle (bx + bw * 0.5f, by + bh * (0.55f + arrowH),
                            bx + bw * (1.0f - arrowX), by + bh * 0.55f,
                            bx + bw * arrowX, by + bh * 0.55f);

        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillPath (arrows);
    }

    if (keyboardFocus.showsFocusOf (box))
        drawKeyboardFocusMark (g, { (float) width, (float) height }, 0.0f);
}

Font TemplateLookAndFeel::getComboBoxFont (ComboBox& box)
{
    // 15 points, or 85 % of the box's height when that is smaller: a box 16 high gets 13.6.
    return Font (jmin (15.0f, (float) box.getHeight() * 0.85f));
}

Font TemplateLookAndFeel::getPopupMenuFont()
{
    return Font (15.0f);
}

PopupMenu::Options TemplateLookAndFeel::getOptionsForComboBoxPopupMenu (ComboBox& box, Label& label)
{
    // The framework would make each row as high as the box's label; the list's rows are
    // its own font's height plus 3.
    return LookAndFeel_V2::getOptionsForComboBoxPopupMenu (box, label)
        .withStandardItemHeight (roundToInt (getPopupMenuFont().getHeight()) + 3);
}

//==============================================================================
void TemplateLookAndFeel::drawLinearSlider (Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float,
                                            Slider::SliderStyle style, Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const auto isMouseOver = slider.isMouseOverOrDragging() && enabled;
    const auto fx = (float) x;
    const auto fy = (float) y;
    const auto fw = (float) width;
    const auto fh = (float) height;

    // A bar slider fills from its left edge to sliderPos as a square-cornered shiny shape over a
    // half-transparent background.
    if (style == Slider::LinearBar)
    {
        g.setColour (slider.findColour (Slider::backgroundColourId).withAlpha (enabled ? 0.5f : 0.15f));
        g.fillAll();

        const auto colour = enabled ? controlColour : controlColour.withMultipliedSaturation (0.5f);
        // Hover is also passed as pressed, so a hovered bar already takes the stronger 0.2
        // contrast.
        const auto base = deriveBaseColour (colour, false, isMouseOver, isMouseOver || slider.isMouseButtonDown());

        drawShinyShape (g, fx, fy, sliderPos - fx, fh, 0.0f, base, enabled ? 0.9f : 0.3f,
                        true, true, true, true);
        return;
    }

    // The track is as thick as the thumb's radius and centred on the slider's middle line, with
    // its gradient running across that thickness.
    const auto r = (float) getSliderThumbRadius (slider);
    const auto track = Colours::white.withAlpha (0.5f);
    const auto g1 = track.overlaidWith (Colours::black.withAlpha (enabled ? 0.25f : 0.13f));
    const auto g2 = track.overlaidWith (Colours::black.withAlpha (0.08f));

    Path indent;

    if (style == Slider::LinearHorizontal)
    {
        const auto iy = fy + fh * 0.5f - r * 0.5f;
        indent.addRoundedRectangle (fx, iy, fw, r, 5.0f);
        g.setGradientFill (ColourGradient (g1, 0, iy, g2, 0, iy + r, false));
    }
    else
    {
        const auto ix = fx + fw * 0.5f - r * 0.5f;
        indent.addRoundedRectangle (ix, fy, r, fh, 5.0f);
        g.setGradientFill (ColourGradient (g1, ix, 0, g2, ix + r, 0, false));
    }

    g.fillPath (indent);

    g.setColour (Colours::black.withAlpha (0.3f));
    g.strokePath (indent, PathStrokeType (0.5f));

    // Focus and press change the knob only while the slider is enabled.
    const auto knob = deriveBaseColour (controlColour, slider.hasKeyboardFocus (false) && enabled,
                                        isMouseOver, slider.isMouseButtonDown() && enabled);
    const auto thickness = enabled ? 0.8f : 0.3f;

    // The sphere is 2r across and centred on sliderPos along the track.
    if (style == Slider::LinearHorizontal)
        drawGlassSphere (g, sliderPos - r, fy + fh * 0.5f - r, r * 2.0f, knob, thickness);
    else
        drawGlassSphere (g, fx + fw * 0.5f - r, sliderPos - r, r * 2.0f, knob, thickness);
}

int TemplateLookAndFeel::getSliderThumbRadius (Slider& slider)
{
    // At most 7, and at most half the smaller side: a slider 10 high gets a radius of 5.
    return jmin (7, slider.getHeight() / 2, slider.getWidth() / 2);
}

Button* TemplateLookAndFeel::createSliderButton (Slider&, bool isIncrement)
{
    // The slider takes ownership of what it is handed.
    return std::make_unique<TextButton> (isIncrement ? "+" : "-", String()).release();
}

ImageEffectFilter* TemplateLookAndFeel::getSliderEffect (Slider&)
{
    return nullptr;
}

//==============================================================================
void TemplateLookAndFeel::drawCornerResizer (Graphics& g, int w, int h, bool, bool)
{
    const auto fw = (float) w;
    const auto fh = (float) h;
    // The line width is 7.5 % of the smaller side: 1.5 for a 20 by 20 corner.
    const auto lineThickness = jmin (fw, fh) * 0.075f;

    // i takes 0, 0.3, 0.6 and 0.9, giving four diagonal pairs from the bottom edge to the right
    // edge, each a light line with a dark one offset by the line width.
    for (float i = 0.0f; i < 1.0f; i += 0.3f)
    {
        g.setColour (Colours::lightgrey);
        g.drawLine (fw * i, fh + 1.0f, fw + 1.0f, fh * i, lineThickness);

        g.setColour (Colours::darkgrey);
        g.drawLine (fw * i + lineThickness, fh + 1.0f, fw + 1.0f, fh * i + lineThickness, lineThickness);
    }
}

void TemplateLookAndFeel::drawDocumentWindowTitleBar (DocumentWindow& window, Graphics& g, int w, int h,
                                                      int titleSpaceX, int titleSpaceW,
                                                      const Image* icon, bool drawTitleTextOnLeft)
{
    const auto isActive = window.isActiveWindow();
    const auto background = window.findColour (ResizableWindow::backgroundColourId);

    // A vertical gradient from the title-bar colour at the top to the window's background at the
    // bottom.
    g.setGradientFill (ColourGradient (window.findColour (WindowColourIds::titleBarColourId), 0, 0,
                                       background, 0, (float) h, false));
    g.fillAll();

    const Font font ((float) h * 0.65f, Font::bold);
    g.setFont (font);

    const auto& name = window.getName();
    auto textW = font.getStringWidth (name);
    auto iconW = 0;
    auto iconH = 0;

    // The icon is scaled to the font's height, keeping its aspect, plus 4 pixels of gap. A 32 by
    // 32 icon in a bar 30 high (font 19.5) comes out 19 high and 23 wide.
    if (icon != nullptr && icon->getHeight() > 0)
    {
        iconH = (int) font.getHeight();
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    // Icon and text together are capped at the title space. Unless drawn on the left, they are
    // centred on the whole bar, then pulled back if they would overrun the end of the space.
    textW = jmin (titleSpaceW, textW + iconW);
    auto textX = drawTitleTextOnLeft ? titleSpaceX
                                     : jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        // An inactive window's icon is drawn at 60 % opacity; the text then starts after the icon.
        g.setOpacity (isActive ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    // The name contrasts more with the background when the window is active (0.7) than when it is
    // not (0.4); drawText adds an ellipsis if the name does not fit.
    g.setColour (background.contrasting (isActive ? 0.7f : 0.4f));
    g.drawText (name, textX, 0, textW, h, Justification::centredLeft, true);
}

//==============================================================================
Path TemplateLookAndFeel::fullScreenShape()
{
    // In a 100-unit box: an open frame from (45, 100) round the top-left to (100, 45), plus a
    // square from (45, 45). The whole is replaced by its 30-unit-wide stroke, which becomes the
    // maximise button's toggled shape.
    Path shape;
    shape.startNewSubPath (45.0f, 100.0f);
    shape.lineTo (0.0f, 100.0f);
    shape.lineTo (0.0f, 0.0f);
    shape.lineTo (100.0f, 0.0f);
    shape.lineTo (100.0f, 45.0f);
    shape.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);
    PathStrokeType (30.0f).createStrokedPath (shape, shape);
    return shape;
}

std::unique_ptr<DropShadower> TemplateLookAndFeel::createDropShadowerForComponent (Component&)
{
    // Only Windows asks for one: it draws no shadow of its own around a window without a
    // native title bar, so the framework would surround each window and list with four
    // windows of its own. Every one of them must be taken down before a window can go, and
    // under Wine with no window manager each of those takes two seconds: closing Firmhold
    // took ten. The windows are drawn without it.
    return nullptr;
}

Button* TemplateLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // The shapes are drawn in a unit square; the close cross is 1.4 times thicker than the other
    // strokes (0.35 against 0.25).
    constexpr auto crossThickness = 0.25f;

    // The window takes ownership of the button it is handed.
    auto make = [] (const char* name, Colour tint, const Path& normal, const Path& toggled) -> Button*
    {
        return std::make_unique<::GlassWindowButton> (name, tint, normal, toggled).release();
    };

    Path shape;

    switch (buttonType)
    {
        case DocumentWindow::closeButton:
            shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, crossThickness * 1.4f);
            shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, crossThickness * 1.4f);
            return make ("close", closeButtonColour, shape, shape);

        case DocumentWindow::minimiseButton:
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, crossThickness);
            return make ("minimise", minimiseButtonColour, shape, shape);

        case DocumentWindow::maximiseButton:
            shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, crossThickness);
            shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, crossThickness);
            // Maximise shows a plus normally and fullScreenShape() when toggled; the other two
            // buttons show the same shape in both states.
            return make ("maximise", maximiseButtonColour, shape, fullScreenShape());

        default:
            // Any other button type gets nullptr, so no button is handed over.
            return nullptr;
    }
}

void TemplateLookAndFeel::positionDocumentWindowButtons (DocumentWindow&,
                                                         int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                                         Button* minimiseButton,
                                                         Button* maximiseButton,
                                                         Button* closeButton,
                                                         bool positionTitleBarButtonsOnLeft)
{
    // Buttons are seven eighths of the bar's height wide. On the right, close takes the far end,
    // then comes a quarter-width gap, then maximise, then minimise. A 300 by 24 bar gives width 21
    // and x positions 274, 248 and 227.
    const auto buttonW = titleBarH - titleBarH / 8;
    auto x = positionTitleBarButtonsOnLeft ? titleBarX + 4
                                           : titleBarX + titleBarW - buttonW - buttonW / 4;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x += positionTitleBarButtonsOnLeft ? buttonW : -(buttonW + buttonW / 4);
    }

    // On the left the order after close is minimise, then maximise, with no gaps.
    if (positionTitleBarButtonsOnLeft)
        std::swap (minimiseButton, maximiseButton);

    if (maximiseButton != nullptr)
    {
        maximiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
        x += positionTitleBarButtonsOnLeft ? buttonW : -buttonW;
    }

    if (minimiseButton != nullptr)
        minimiseButton->setBounds (x, titleBarY, buttonW, titleBarH);
}
