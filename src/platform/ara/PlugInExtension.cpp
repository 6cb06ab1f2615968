#include "platform/ara/PlugInExtension.h"

namespace ara
{
    PlugInExtension::~PlugInExtension()
    {
        unbind();
    }

    bool PlugInExtension::bindToDocumentController (DocumentControllerBase& newController, RoleBits knownRoles,
                                                    RoleBits assignedRoles)
    {
        const bool validRoles = (knownRoles & ~Role::all) == 0 && (assignedRoles & ~knownRoles) == 0;

        if (controller != nullptr || ! validRoles || newController.isTearingDown())
            return false;

        controller = &newController;
        createdRoles = rolesToCreate (knownRoles, assignedRoles);
        controller->bindExtension (*this);

        if ((createdRoles & Role::playbackRenderer) != 0) playbackRenderer = controller->createPlaybackRenderer();
        if ((createdRoles & Role::editorRenderer) != 0)   editorRenderer = controller->createEditorRenderer();
        if ((createdRoles & Role::editorView) != 0)       editorView = controller->createEditorView();

        return true;
    }

    void PlugInExtension::unbind()
    {
        if (controller == nullptr)
            return;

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
