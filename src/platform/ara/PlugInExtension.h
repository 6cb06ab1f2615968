#pragma once

#include "platform/ara/DocumentControllerBase.h"

namespace ara
{
    /** What a plug-in instance offers an ARA host: it is bound once to a document controller with
        the roles the host knows and assigns, and holds the role objects made for them.

        Binding rules: one binding per instance; the assigned roles must be among the known ones
        and both among the three roles. A role the host does not know gets its object anyway (an
        older host cannot assign it but may still use it); a known role that is not assigned gets
        none. Unbinding, or destroying either side first, destroys the role objects through the
        controller. Message thread. */
    class PlugInExtension
    {
    public:
        PlugInExtension() = default;
        ~PlugInExtension();

        bool bindToDocumentController (DocumentControllerBase& controller, RoleBits knownRoles, RoleBits assignedRoles);
        void unbind();

        bool isBound() const noexcept                           { return controller != nullptr; }
        DocumentControllerBase* getDocumentController() const noexcept { return controller; }
        RoleBits getCreatedRoles() const noexcept               { return createdRoles; }

        PlaybackRenderer* getPlaybackRenderer() const noexcept  { return playbackRenderer; }
        EditorRenderer* getEditorRenderer() const noexcept      { return editorRenderer; }
        EditorView* getEditorView() const noexcept              { return editorView; }

        /** The roles that get an object for a binding. */
        static RoleBits rolesToCreate (RoleBits knownRoles, RoleBits assignedRoles) noexcept
        {
            return (assignedRoles | ~knownRoles) & Role::all;
        }

    private:
        friend class DocumentControllerBase;
        void controllerGone() noexcept;

        DocumentControllerBase* controller = nullptr;
        RoleBits createdRoles = 0;
        PlaybackRenderer* playbackRenderer = nullptr;
        EditorRenderer* editorRenderer = nullptr;
        EditorView* editorView = nullptr;

        JUCE_DECLARE_NON_COPYABLE (PlugInExtension)
    };
}
