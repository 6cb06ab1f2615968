#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <stdexcept>

/** The child of parent with the name and of the type, or null when it has none (a control that
    the run mode leaves out, a popup that is closed). */
template <typename Control>
Control* findChild (const juce::Component& parent, juce::StringRef name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            if (auto* control = dynamic_cast<Control*> (child))
                return control;
    return nullptr;
}

/** As findChild, failing the test when the child is missing. */
template <typename Control>
Control& child (const juce::Component& parent, juce::StringRef name)
{
    if (auto* control = findChild<Control> (parent, name))
        return *control;
    ADD_FAILURE() << "no child named " << juce::String (name);
    throw std::runtime_error ("missing child");
}

/** The control of the name that the owner keeps, shown or not (an owner with findControl, such as
    the side bar), failing the test when it has none. */
template <typename Control, typename Owner>
Control& control (const Owner& owner, juce::StringRef name)
{
    if (auto* found = dynamic_cast<Control*> (owner.findControl (name)))
        return *found;
    ADD_FAILURE() << "no control named " << juce::String (name);
    throw std::runtime_error ("missing control");
}
