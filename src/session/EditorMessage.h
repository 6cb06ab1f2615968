#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** One message box an editor shows: its kind, title and text, whether the caller waits for the
    answer, and where an answer of a box that does not wait goes.

    Kinds and their buttons, left to right, with the result each gives:
    0 to 2 "OK" (1); 3 "Cancel" (0), "Set Path" (1); 4 "Cancel" (0), "No" (-1), "Yes" (1);
    5 "No" (-1), "Yes" (1); 6 "Retry" (0), "Discard" (-1), "Set Path" (1).
    MainComponent::showMessage maps the message box's own results onto these. */
struct EditorMessage
{
    enum Kind
    {
        plain = 0, warning = 1, notice = 2, cancelOrSetPath = 3, cancelNoOrYes = 4, noOrYes = 5, retryDiscardOrSetPath = 6
    };

    enum Result { cancel = 0, retry = 0, no = -1, discard = -1, yes = 1, setPath = 1, ok = 1 };

    /** What a handler answers for a box that does not wait when it keeps the callback and answers later. */
    static constexpr int answeredLater = -1000;

    int kind = plain;
    juce::String title;
    juce::String text;
    bool blocking = false;

    /** The answer of a box that does not wait, with the path chosen after "Set Path". */
    std::function<void (int result, const juce::String& chosenPath)> onResult;
};

/** A file or folder question of an editor: the chooser's title, the file it starts on, its
    pattern, and whether it saves (with the overwrite warning) or picks a folder. */
struct FileQuestion
{
    juce::String title;
    juce::File initialFile;
    juce::String pattern;
    bool save = true;
    bool folder = false;
};
