// The quick help: the shortcut rows the user ticked, in a box under the correction button that
// moves beside the button and then loses rows when the view is too low for it.

#include "TrackPanel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/Palette.h"
#include "ui/lookandfeel/PelinorFonts.h"

#include <cmath>

namespace
{
    constexpr float quickHelpFontHeight = 13.0f;
    constexpr float textRowHeight = 16.0f, separatorHeight = 9.0f, firstRowTop = 6.0f, bottomMargin = 6.0f;
    constexpr float textInset = 9.0f;

    // An empty first string marks a separator; its second string is neither measured nor drawn.
    bool isSeparator (const std::pair<juce::String, juce::String>& entry) { return entry.first.isEmpty(); }
}

void TrackPanel::setQuickHelpEntries (std::vector<std::pair<juce::String, juce::String>> entries)
{
    quickHelpEntries = std::move (entries);
    repaint();
}

// Computes the box in panel coordinates and the row tops relative to the box's top. The box stays
// empty when there are no entries or no text row fits, and paintQuickHelp then draws nothing. Rows
// are dropped only from the end, so rowTops[i] still belongs to quickHelpEntries[i].
TrackPanel::QuickHelpLayout TrackPanel::quickHelpLayout() const
{
    QuickHelpLayout layout;
    if (quickHelpEntries.empty())
        return layout;

    const auto font = PelinorFonts::arial (quickHelpFontHeight);
    auto y = firstRowTop;
    std::vector<float> tops;

    for (const auto& entry : quickHelpEntries)
    {
        // Separators get a top as well, which keeps the indices of tops and entries equal.
        tops.push_back (y);
        if (isSeparator (entry))
        {
            y += separatorHeight;
            continue;
        }
        layout.leftWidth = std::max (layout.leftWidth, std::ceil (font.getStringWidthFloat (entry.first)));
        layout.rightWidth = std::max (layout.rightWidth, std::ceil (font.getStringWidthFloat (entry.second)));
        y += textRowHeight;
    }

    // The right column takes at most 30 pixels of its own; a wider key text reaches into the left one.
    constexpr float rightColumnLimit = 30.0f, columnMargin = 30.0f;
    // With a left width of 120 and a right width of 20 the box is 170 wide. With a right width of
    // 50 it is 180: the key text then starts at 180 - 50 - 9 = 121, while the left column ends at
    // 129.
    const auto width = layout.leftWidth + std::min (layout.rightWidth, rightColumnLimit) + columnMargin;
    auto height = y + bottomMargin;
    const auto lastBottom = y;

    const auto button = autoPitchCorrectButton.getBounds().toFloat();
    const auto raised = editMode == harmonyMode ? 20.0f : 0.0f;
    // The conditional binds more weakly than ||, so either condition puts the box 7 pixels below
    // the button. Otherwise the box takes the button's own place.
    auto top = (autoPitchCorrectButton.isVisible() || temporaryMode ? button.getBottom() + 7.0f : button.getY() + 1.0f) + raised;
    auto x = button.getRight() - width;

    constexpr float sliderGap = 14.0f;
    if (height > (float) amplitudeZoomSlider.getY() - top - sliderGap)
    {
        // Too low a view moves the box to the left of the button, level with its top. The height
        // is then tested again, this time against the horizontal zoom slider.
        x = button.getX() - width - 9.0f;
        top = button.getY() + 1.0f + raised;

        const auto limit = (float) horizontalZoomSlider.getY() - button.getY() - sliderGap - raised;
        if (height > limit)
        {
            // Drop rows from the end until a text row whose bottom fits is last.
            auto kept = tops.size();
            // Text rows at 6 and 22, a separator at 38 and a text row at 47 end at 63. With a
            // limit of 60 the last row goes, then the separator, and the row ending at 38 stays,
            // so kept is 2.
            while (kept > 0 && (isSeparator (quickHelpEntries[kept - 1]) || tops[kept - 1] + textRowHeight >= limit))
                --kept;
            if (kept == 0)
                return layout;

            // Takes off only the dropped rows and keeps the bottom margin: in that example 69 -
            // (63 - 38) = 44.
            height -= lastBottom - (tops[kept - 1] + textRowHeight);
            tops.resize (kept);
        }
    }

    layout.box = { x, top, width, height };
    layout.rowTops = std::move (tops);
    return layout;
}

void TrackPanel::paintQuickHelp (juce::Graphics& g)
{
    tellPainted (PaintLayer::quickHelp);
    if (autoPitchCorrectPanelShowing())
        return;

    const auto layout = quickHelpLayout();
    const auto box = layout.box;
    if (box.isEmpty())
        return;

    constexpr float corner = 8.0f;
    constexpr juce::uint8 boxAlpha = 0xe6;
    g.setGradientFill ({ BrightnessManager::scaled (juce::Colour (Palette::grey28)).withAlpha (boxAlpha), 0.0f, box.getY(),
                         BrightnessManager::scaled (juce::Colour (Palette::grey26)).withAlpha (boxAlpha), 0.0f, box.getBottom(), false });
    g.fillRoundedRectangle (box, corner);
    g.setColour (BrightnessManager::scaled (juce::Colour (Palette::grey24)).withAlpha (boxAlpha));
    g.drawRoundedRectangle (box, corner, 1.25f);

    g.setColour (juce::Colour (Palette::greyEB));
    g.setFont (PelinorFonts::arial (quickHelpFontHeight));

    // Runs over rowTops and not over the entries, because the layout may have cut rows from the
    // end.
    for (size_t i = 0; i < layout.rowTops.size(); ++i)
    {
        const auto& entry = quickHelpEntries[i];
        if (isSeparator (entry))
            continue;

        const auto rowTop = box.getY() + layout.rowTops[i];
        g.drawText (entry.first, juce::Rectangle<float> (box.getX() + textInset, rowTop, layout.leftWidth, textRowHeight),
                    juce::Justification::centredLeft, true);
        g.drawText (entry.second, juce::Rectangle<float> (box.getRight() - layout.rightWidth - textInset, rowTop,
                                                          layout.rightWidth, textRowHeight),
                    juce::Justification::centredRight, true);
    }
}
