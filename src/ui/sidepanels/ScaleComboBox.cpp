/*
 * Fills a combo box's menu with custom rows, opens it and passes the outcome to the side bar. The
 * rows are made once in fill and reused, so showPopup resets their marks at each opening. The menu
 * runs asynchronously and ends in menuResult, which updates the selection before the scale is
 * applied.
 */
#include "ScaleComboBox.h"

#include "ui/sidepanels/ScaleMenuItem.h"
#include "ui/sidepanels/SideBar.h"

namespace
{
    constexpr int noChoiceId = 1;

    ScaleMenuItem* rowOf (const juce::PopupMenu::Item& item)
    {
        return dynamic_cast<ScaleMenuItem*> (item.customComponent.get());
    }
}

void ScaleComboBox::fill (const juce::StringArray& texts, bool noteItems)
{
    auto& menu = *getRootMenu();
    menu.addCustomItem (noChoiceId, std::make_unique<ScaleMenuItem> (sideBar, noChoiceId, "-", noteItems), nullptr, "-");

    for (int i = 0; i < texts.size(); ++i)
    {
        const auto id = noChoiceId + 1 + i;
        menu.addCustomItem (id, std::make_unique<ScaleMenuItem> (sideBar, id, texts[i], noteItems), nullptr, texts[i]);
    }

    setSelectedId (noChoiceId, juce::dontSendNotification);
}

void ScaleComboBox::showPopup()
{
    auto& menu = *getRootMenu();
    const auto selected = getSelectedId();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (auto* row = rowOf (it.getItem()))
        {
            row->isCurrent = it.getItem().itemID == selected;
            row->setHighlighted (false);
        }

    juce::Label* textLabel = nullptr;
    for (auto* child : getChildren())
        if ((textLabel = dynamic_cast<juce::Label*> (child)) != nullptr)
            break;

    auto options = textLabel != nullptr ? getLookAndFeel().getOptionsForComboBoxPopupMenu (*this, *textLabel)
                                    : juce::PopupMenu::Options().withTargetComponent (this);
    menu.setLookAndFeel (&getLookAndFeel());

    // The box may be deleted while the menu is open; the callback then does nothing.
    juce::Component::SafePointer<ScaleComboBox> safe (this);
    menu.showMenuAsync (options, [safe] (int result)
    {
        if (safe != nullptr)
            safe->menuResult (result);
    });
}

void ScaleComboBox::menuResult (int result)
{
    // ComboBox regards its popup as active until this call, and would not open it again.
    if (isPopupActive())
        hidePopup();

    if (result != 0)
        setSelectedId (result, juce::sendNotificationAsync);

    if (getParentComponent() != &sideBar)
        return;

    // A dismissal applies too: it ends a hover preview.
    if (result > noChoiceId)
        sideBar.switchScaleOn();
    sideBar.applyScaleSettings (true, true);
}
