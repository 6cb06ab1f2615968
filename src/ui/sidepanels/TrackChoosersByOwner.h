#pragma once

#include <cstdint>

class MainComponent;
class ProjectIdentifier;
class TrackChooser;

/** The process-wide track switchers, one per owner key at most; they are created on demand and
    all deleted by the last release of the shared objects. Message thread. */
using TrackChooserOwnerKey = const ProjectIdentifier*;

/** Creates the owner's switcher unless it has one; returns it. */
TrackChooser& createTrackChooserFor (TrackChooserOwnerKey owner);

/** The owner's switcher, or null. */
TrackChooser* trackChooserFor (TrackChooserOwnerKey owner);

/** Adds a row for the editor to the owner's switcher (created when missing); nothing when the
    editor has a row there already. */
void registerWithTrackChooser (TrackChooserOwnerKey owner, MainComponent* editor);

/** Removes the editor's row; nothing when the owner has no switcher. */
void unregisterFromTrackChooser (TrackChooserOwnerKey owner, MainComponent* editor);

bool trackChooserHasRows (TrackChooserOwnerKey owner);

/** The owner's reference-track colour type; 0 without a switcher. */
int32_t trackChooserValueFor (TrackChooserOwnerKey owner);

/** The order value of an editor's row: the region-sequence index of an ARA track, else -1. */
int32_t trackOrderValueOf (const MainComponent* editor);

/** Deletes every switcher, in key order, and empties the registry. */
void deleteAllTrackChoosers();
