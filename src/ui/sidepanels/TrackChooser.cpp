#include "TrackChooser.h"

#include "ui/editor/MainComponent.h"
#include "ui/editor/PluginEditor.h"
#include "ui/lookandfeel/BrightnessManager.h"

#include <algorithm>

TrackChooserTrackComponent::TrackChooserTrackComponent (TrackChooser& owner, MainComponent* trackEditor, int32_t order)
    : chooser (owner), editor (trackEditor), orderValue (order)
{
}

TrackChooser::~TrackChooser()
{
    hide (nullptr);

    for (const auto& [editor, row] : rows)
        unregisterTrackChooser (editor);
}

TrackChooserTrackComponent* TrackChooser::addTrack (MainComponent* editor, int32_t orderValue)
{
    if (editor == nullptr || hasTrack (editor))
        return nullptr;

    auto& row = rows[editor];
    row = std::make_unique<TrackChooserTrackComponent> (*this, editor, orderValue);
    addAndMakeVisible (*row);
    renumberRows();
    registerTrackChooser (editor, this);
    return row.get();
}

void TrackChooser::removeTrack (MainComponent* editor)
{
    setVisible (false);

    const auto found = rows.find (editor);

    if (found == rows.end())
        return;

    unregisterTrackChooser (editor);
    removeChildComponent (found->second.get());
    rows.erase (found);
    renumberRows();

    if (currentRowIndex >= getNumRows())
        currentRowIndex = -1;
}

std::vector<const TrackChooserTrackComponent*> TrackChooser::sortedRows() const
{
    std::vector<const TrackChooserTrackComponent*> sorted;

    for (const auto& [editor, row] : rows)
        sorted.push_back (row.get());

    // By order value; rows without one keep the order they were added in, after the others.
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto* a, const auto* b)
    {
        if ((a->getOrderValue() < 0) != (b->getOrderValue() < 0))
            return b->getOrderValue() < 0;

        return a->getOrderValue() != b->getOrderValue() ? a->getOrderValue() < b->getOrderValue()
                                                        : a->rowNumber < b->rowNumber;
    });

    return sorted;
}

void TrackChooser::renumberRows()
{
    // Children keep the order the rows were added in.
    int32_t number = 0;

    for (auto* child : getChildren())
        if (auto* row = dynamic_cast<TrackChooserTrackComponent*> (child))
            row->rowNumber = number++;
}

std::vector<MainComponent*> TrackChooser::sortedTracks (bool onlyReferenceRows) const
{
    std::vector<MainComponent*> tracks;

    for (const auto* row : sortedRows())
        if (! onlyReferenceRows || row->referenceEnabled)
            tracks.push_back (row->getEditor());

    return tracks;
}

std::vector<juce::String> TrackChooser::rowNames() const
{
    std::vector<juce::String> names;

    for (const auto* row : sortedRows())
        names.push_back (row->getEditor()->getName());

    return names;
}

void TrackChooser::show (PluginEditor& newWindow, bool shouldPin)
{
    if (getNumRows() == 0 || isShown())
        return;

    window = &newWindow;
    pinned = shouldPin;
    newWindow.addAndMakeVisible (*this);
    layoutInEditor();
    toFront (false);
}

void TrackChooser::hide (PluginEditor* fromWindow)
{
    if (! isShown() || (fromWindow != nullptr && fromWindow != window))
        return;

    window->removeChildComponent (this);
    window = nullptr;
    pinned = false;
}

bool TrackChooser::handleShortcutKey (PluginEditor&, const juce::KeyPress&, bool)
{
    return false;
}

void TrackChooser::layoutInEditor()
{
    if (window == nullptr)
        return;

    constexpr int rowGap = 3, margin = 148, minimumRow = 125, maximumRow = 145, sideMargin = 80;
    const auto count = std::max (1, getNumRows());
    const auto rowHeight = juce::jlimit (minimumRow, maximumRow, (window->getHeight() - rowGap * count - margin) / count);
    const auto width = window->getWidth() - sideMargin;
    setBounds (sideMargin / 2, std::max (0, (window->getHeight() - count * (rowHeight + rowGap)) / 2), width,
               count * (rowHeight + rowGap));

    int index = 0;
    for (const auto* row : sortedRows())
        const_cast<TrackChooserTrackComponent*> (row)->setBounds (0, index++ * (rowHeight + rowGap), width, rowHeight);
}

void TrackChooser::paint (juce::Graphics& g)
{
    g.fillAll (BrightnessManager::scaled (juce::Colour (0xff2a2a2a)));
    g.setColour (BrightnessManager::scaled (juce::Colour (0xff191919)));
    g.drawRect (getLocalBounds(), 1);
}
