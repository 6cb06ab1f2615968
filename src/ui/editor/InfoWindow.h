#pragma once

#include "ui/lookandfeel/LabelButton.h"
#include "ui/lookandfeel/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

class MainComponent;

/** The program's message box: a modal child of the editor that shows it, never a window of its
    own. Its kind fixes buttons, size and results:

    | kind | buttons, left to right, and results                    | size              |
    | 0..2 | "OK" 0                                                 | 300 x 110/130/150 |
    | 3    | "Cancel" -1, "Set Path" (file chooser) 0               | 300 x 176         |
    | 4    | "Cancel" 0, "No" -1, "Yes" 1                           | 300 x 130         |
    | 5    | "No" -1, "Yes" 1                                       | 300 x 176         |
    | 6    | "Retry" 0, "Discard" -1, "Set Path" (folder chooser) 1 | 400 x (260 + 14 per line beyond 12) |

    Editors open boxes through MainComponent::showInfoWindow, blocking or with a result callback,
    and close them through MainComponent::removeInfoWindow. Message thread only. */
class InfoWindow : public juce::Component
{
public:
    enum Type
    {
        okSmall = 0,
        okMedium = 1,
        okLarge = 2,
        cancelSetPath = 3,
        cancelNoYes = 4,
        noYes = 5,
        retryDiscardSetPath = 6
    };

    /** Called with the result while the box still exists (selectedPath is readable); the owner
        deletes an asynchronous box right after it returns, so it must not keep the box. */
    using ResultCallback = void (*) (int result, MainComponent* owner, InfoWindow* box);

    /** What the "Set Path" buttons ask the user: a file (kind 3) or a folder (kind 6). The
        answer is the chosen full path, or empty when the user cancelled. Tests replace it. */
    struct PathRequest
    {
        juce::String title;
        juce::String patterns;
        bool folder = false;
    };
    using PathChooser = std::function<juce::String (const PathRequest&)>;

    InfoWindow (MainComponent* owner, ResultCallback callback);
    ~InfoWindow() override;

    /** Sets kind, texts, buttons and size; may be called again on a shown box (selectedPath is
        emptied and the kind's layout rebuilt). */
    void setup (int type, const juce::String& title, const juce::String& message);

    /** The positive action: the right button and Return. */
    void accept();

    /** The negative action: the left button and Escape. */
    void dismiss();

    /** Calls the callback, then asks the owner to remove the box. */
    void closeWithResult (int result);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    int getType() const noexcept { return type; }

    /** Lines of a kind 6 message: breaks are "\n", "\r\n" or a lone "\r"; the text after the last
        break is a line, even when empty; an empty message has none. */
    static int countLines (const juce::String& message);

    /** Width and height of a kind, for the message's line count where the kind depends on it. */
    static juce::Point<int> sizeFor (int type, const juce::String& message);

    /** Where the standalone main window must go so that a box at boxBounds (screen) is whole on
        screen: nothing when the part of the box inside the displays' user areas is whole; else
        the window shrunk to and moved into the main display's user area (never enlarged).
        Nothing without a main display either. */
    static std::optional<juce::Rectangle<int>> windowBoundsToShowBox (juce::Rectangle<int> windowBounds,
                                                                      juce::Rectangle<int> boxBounds,
                                                                      const juce::RectangleList<int>& userAreas,
                                                                      std::optional<juce::Rectangle<int>> mainUserArea);

    /** The chooser every box uses; the framework's synchronous file chooser while none is set. */
    static void setPathChooser (PathChooser chooser);

    static constexpr const char* fileChooserTitle = "Open File...";
    static constexpr const char* fileChooserPatterns = "*.aif;*.aiff;*.caf;*.m4a;*.flac;*.wav;*.ogg;*.mp3";
    static constexpr const char* folderChooserTitle = "Set Transfer Files Directory...";

    static constexpr int buttonWidth = 58;
    static constexpr int buttonHeight = 22;

    MainComponent* const owner;
    const ResultCallback callback;

    juce::Label titleLabel;
    juce::TextEditor messageEditor;
    LabelButton rightButton, leftButton, middleButton;

    /** The full path chosen with "Set Path"; empty otherwise. */
    juce::String selectedPath;

private:
    void addButton (LabelButton& button, const juce::String& text);
    void choosePathThenClose (const PathRequest& request, int result);

    int type = -1;
    juce::DropShadower shadower { juce::DropShadow (juce::Colour (Palette::blackAlpha99), 10, { 0, 0 }) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoWindow)
};

/** What MainComponent::showInfoWindow returns: the blocking box's result and chosen path; 0 and
    empty for a box shown asynchronously. */
struct InfoWindowResult
{
    int result = 0;
    juce::String selectedPath;
};
