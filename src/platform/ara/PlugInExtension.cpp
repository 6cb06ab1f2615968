/*
 * Connects a plug-in instance to a document controller and takes the connection apart again.
 * Binding checks the roles, registers with the controller and has it create the role objects; the
 * controller destroys them too, so the pointers here are borrowed. The end comes either from
 * unbind, which calls the controller, or from controllerGone, which only forgets it.
 */
#include "platform/ara/PlugInExtension.h"

namespace ara
{
    const char playbackRendererInterface[] = "ara.playbackRenderer";
    const char editorRendererInterface[] = "ara.editorRenderer";
    const char editorViewInterface[] = "ara.editorView";

    PlugInExtension::~PlugInExtension()
    {
        unbind();
    }

    bool PlugInExtension::bindToDocumentController (DocumentControllerBase& newController, RoleBits knownRoles,
                                                    RoleBits assignedRoles)
    {
        // Bits outside the three roles fail, and so does a role assigned but not known: known
        // editorView with assigned playbackRenderer is refused.
        const bool validRoles = (knownRoles & ~Role::all) == 0 && (assignedRoles & ~knownRoles) == 0;

        if (controller != nullptr || ! validRoles || newController.isTearingDown())
            return false;

        controller = &newController;
        // With playbackRenderer and editorView known and playbackRenderer assigned, the result is
        // playbackRenderer and editorRenderer.
        createdRoles = rolesToCreate (knownRoles, assignedRoles);
        controller->bindExtension (*this);

        if ((createdRoles & Role::editorView) != 0)       editorView = controller->createEditorView();
        if ((createdRoles & Role::editorRenderer) != 0)   editorRenderer = controller->createEditorRenderer();
        if ((createdRoles & Role::playbackRenderer) != 0) playbackRenderer = controller->createPlaybackRenderer();

        didBindToDocumentController();
        return true;
    }

    PlugInExtensionInstance PlugInExtension::instance() const noexcept
    {
        PlugInExtensionInstance result;
        result.playbackRendererRef = playbackRenderer;
        result.playbackRendererInterface = playbackRenderer != nullptr ? playbackRendererInterface : nullptr;
        result.editorRendererRef = editorRenderer;
        result.editorRendererInterface = editorRenderer != nullptr ? editorRendererInterface : nullptr;
        result.editorViewRef = editorView;
        result.editorViewInterface = editorView != nullptr ? editorViewInterface : nullptr;
        return result;
    }

    void PlugInExtension::unbind()
    {
        if (controller == nullptr)
            return;

        // The member is cleared before any call, so a nested unbind returns at once. Roles without
        // an object reach the destroy calls as null.
        auto* c = std::exchange (controller, nullptr);
        c->unbindExtension (*this);
        c->destroyPlaybackRenderer (std::exchange (playbackRenderer, nullptr));
        c->destroyEditorRenderer (std::exchange (editorRenderer, nullptr));
        c->destroyEditorView (std::exchange (editorView, nullptr));
        createdRoles = 0;
    }

    void PlugInExtension::controllerGone() noexcept
    {
        // The controller frees the role objects itself.
        controller = nullptr;
        playbackRenderer = nullptr;
        editorRenderer = nullptr;
        editorView = nullptr;
        createdRoles = 0;
    }
}
