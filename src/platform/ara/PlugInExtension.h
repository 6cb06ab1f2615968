#pragma once

#include "platform/ara/DocumentControllerBase.h"

namespace ara
{
    /** What a bound instance hands a host that asks for it in one structure (as the AAX binding
        does): the structure's size, two entries no host reads, then each role's object and its
        interface, both null for a role not created. */
    struct PlugInExtensionInstance
    {
        size_t structSize = sizeof (PlugInExtensionInstance);
        const void* reservedFirst = nullptr;
        const void* reservedSecond = nullptr;
        PlaybackRenderer* playbackRendererRef = nullptr;
        const void* playbackRendererInterface = nullptr;
        EditorRenderer* editorRendererRef = nullptr;
        const void* editorRendererInterface = nullptr;
        EditorView* editorViewRef = nullptr;
        const void* editorViewInterface = nullptr;
    };

    static_assert (sizeof (void*) != 8 || sizeof (PlugInExtensionInstance) == 72, "hosts read 72 bytes");

    /** The interface entries of PlugInExtensionInstance: one constant per role. */
    extern const char playbackRendererInterface[];
    extern const char editorRendererInterface[];
    extern const char editorViewInterface[];

    /** What a plug-in instance offers an ARA host: it is bound once to a document controller with
        the roles the host knows and assigns, and holds the role objects made for them.

        Binding rules: one binding per instance; the assigned roles must be among the known ones
        and both among the three roles. A role the host does not know gets its object anyway (an
        older host cannot assign it but may still use it); a known role that is not assigned gets
        none. The objects are made view first, then editor renderer, then playback renderer, and
        didBindToDocumentController runs last. Unbinding, or destroying either side first, destroys
        the role objects through the controller. Message thread. */
    class PlugInExtension
    {
    public:
        PlugInExtension() = default;
        virtual ~PlugInExtension();

        bool bindToDocumentController (DocumentControllerBase& controller, RoleBits knownRoles, RoleBits assignedRoles);
        void unbind();

        bool isBound() const noexcept                           { return controller != nullptr; }
        DocumentControllerBase* getDocumentController() const noexcept { return controller; }
        RoleBits getCreatedRoles() const noexcept               { return createdRoles; }

        PlaybackRenderer* getPlaybackRenderer() const noexcept  { return playbackRenderer; }
        EditorRenderer* getEditorRenderer() const noexcept      { return editorRenderer; }
        EditorView* getEditorView() const noexcept              { return editorView; }

        /** The role objects as a host takes them in one structure. */
        PlugInExtensionInstance instance() const noexcept;

        /** The roles that get an object for a binding. */
        static RoleBits rolesToCreate (RoleBits knownRoles, RoleBits assignedRoles) noexcept
        {
            return (assignedRoles | ~knownRoles) & Role::all;
        }

    protected:
        /** Runs once a binding has made its role objects. */
        virtual void didBindToDocumentController() {}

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
