/*
 * Draws linear sliders and their value boxes, putting track and background colours through
 * BrightnessManager but taking thumb colours straight from the slider. createSliderTextBox copies
 * the slider's colours onto a label once, at creation; when that label is edited,
 * fillTextEditorBackground paints behind the typed text. drawLinearSlider splits early between bar
 * styles, which are one filled rectangle, and the rest, layered as background track, value track,
 * thumb and pointers.
 */
#include "ui/lookandfeel/SideBarSliderLookAndFeel.h"

#include "ui/lookandfeel/BrightnessManager.h"
#include "ui/lookandfeel/LookDrawing.h"
#include "ui/lookandfeel/PelinorFonts.h"
#include "ui/lookandfeel/PopupMenuLookAndFeel.h"

SideBarSliderLookAndFeel::SideBarSliderLookAndFeel()
{
    PelinorFonts::applyTo (*this);
}

void SideBarSliderLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // The colour can be translucent: createSliderTextBox gives the editor of a bar slider an alpha
    // of 0.7, which has to survive the scaling.
    g.fillAll (BrightnessManager::scaledKeepingAlpha (editor.findColour (juce::TextEditor::backgroundColourId)));
}

void SideBarSliderLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    PopupMenuLookAndFeel::drawScaledLabel (*this, g, label);
}

juce::Font SideBarSliderLookAndFeel::getLabelFont (juce::Label&)
{
    return PelinorFonts::arial (13.0f);
}

void SideBarSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float minSliderPos, float maxSliderPos,
                                                 juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto track = BrightnessManager::scaledKeepingAlpha (slider.findColour (juce::Slider::trackColourId));
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (slider.isBar())
    {
        g.setColour (track);
        // A horizontal bar grows from the left edge to sliderPos, a vertical one from the bottom
        // up. At y 0 and height 100, a sliderPos of 30 fills 70 pixels, from 30 down to 100.
        g.fillRect (slider.isHorizontal() ? juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f)
                                          : juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos));
        return;
    }

    const auto twoValue = slider.isTwoValue();
    const auto threeValue = slider.isThreeValue();
    const auto p = LookDrawing::linearSliderPoints (fx, fy, fw, fh, sliderPos, style);

    LookDrawing::strokeTrack (g, p.start, p.end, p.trackWidth,
                              BrightnessManager::scaledKeepingAlpha (slider.findColour (juce::Slider::backgroundColourId)));

    const auto at = [&] (float position) {
        return p.horizontal ? juce::Point<float> (position, fh * 0.5f) : juce::Point<float> (fw * 0.5f, position);
    };
    // With one value the coloured part runs from the start of the track to the thumb; with two,
    // from minimum to maximum; with three, from minimum to the current value, leaving the stretch
    // up to the maximum in the background colour.
    const auto minPoint = (twoValue || threeValue) ? at (minSliderPos) : p.start;
    const auto maxPoint = threeValue ? at (sliderPos) : twoValue ? at (maxSliderPos) : p.thumb;
    LookDrawing::strokeTrack (g, minPoint, maxPoint, p.trackWidth, track);

    const auto thumbSize = (float) getSliderThumbRadius (slider);
    if (! twoValue)
    {
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre (threeValue ? at (sliderPos) : maxPoint));
    }

    if (twoValue || threeValue)
    {
        // A track width of 6 gives pointers of 12. At y 0 and height 40 the minimum pointer spans
        // 8 to 20 and the maximum pointer 20 to 32, so they meet at the centre line from opposite
        // sides. The last argument of drawPointer counts quarter turns: 2 points down, 4 up.
        const auto s = juce::jmin (p.trackWidth, (p.horizontal ? fh : fw) * 0.4f);
        const auto pointer = p.trackWidth * 2.0f;
        const auto colour = slider.findColour (juce::Slider::thumbColourId);
        if (p.horizontal)
        {
            drawPointer (g, minSliderPos - s, juce::jmax (0.0f, fy + fh * 0.5f - pointer), pointer, colour, 2);
            drawPointer (g, maxSliderPos - p.trackWidth, juce::jmin (fy + fh - pointer, fy + fh * 0.5f), pointer,
                         colour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, fx + fw * 0.5f - pointer), minSliderPos - p.trackWidth, pointer, colour, 1);
            drawPointer (g, juce::jmin (fx + fw - pointer, fx + fw * 0.5f), maxSliderPos - s, pointer, colour, 3);
        }
    }
}

juce::Label* SideBarSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider that asked for the box takes ownership of this raw pointer.
    auto* label = new SliderLabelComp();
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const auto bar = slider.getSliderStyle() == juce::Slider::LinearBar
                  || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
    const auto background = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // A bar's box lies over the bar itself, so a solid background here would hide the fill.
    label->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : background);
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId, background.withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return label;
}

void SideBarSliderLookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent& e,
                                                               const juce::MouseWheelDetails& wheel)
{
    // The framework's label would stop here; the slider behind it should move instead.
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        // A component counts as disabled when an ancestor is, so this finds the nearest ancestor
        // that can react; if there is none, the wheel movement is dropped.
        if (parent->isEnabled())
        {
            parent->mouseWheelMove (e.getEventRelativeTo (parent), wheel);
            return;
        }
    }
}

std::unique_ptr<juce::AccessibilityHandler> SideBarSliderLookAndFeel::SliderLabelComp::createAccessibilityHandler()
{
    return createIgnoredAccessibilityHandler (*this);
}
