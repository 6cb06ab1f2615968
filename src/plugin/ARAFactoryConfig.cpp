/*
 * Hands hosts the process's ARA factory, builds a document controller on request and supplies the
 * two arrays whose lengths the header states.
 */
#include "plugin/ARAFactoryConfig.h"

#include "plugin/ARADocumentController.h"
#include "plugin/ARAModelCallLock.h"

const ARA::ARAFactory* ARAFactoryConfig::factory()
{
    return ARA::PlugIn::PlugInEntry::getPlugInEntry<ARAFactoryConfig>()->getFactory();
}

// No controller exists yet whose overrides could take the lock, so it is taken here, around the
// whole constructor.
ARA::PlugIn::DocumentController* ARAFactoryConfig::createDocumentController (
    const ARA::PlugIn::PlugInEntry* entry, const ARA::ARADocumentControllerHostInstance* instance) const noexcept
{
    // The host creates documents on its own thread; the controller's editors are the message thread's.
    const ARAModelCallLock lock;
    return new ARADocumentController (entry, instance);
}

const ARA::ARAPersistentID* ARAFactoryConfig::getCompatibleDocumentArchiveIDs() const noexcept
{
    // Static storage keeps the array valid after the return; its length has to match the 1 from
    // getCompatibleDocumentArchiveIDsCount().
    static const ARA::ARAPersistentID ids[] = { documentArchiveId };
    return ids;
}

const ARA::ARAContentType* ARAFactoryConfig::getAnalyzeableContentTypes() const noexcept
{
    static const ARA::ARAContentType types[] = { ARA::kARAContentTypeNotes };
    return types;
}

const ARA::ARAFactory* JUCE_CALLTYPE createARAFactory()
{
    return ARAFactoryConfig::factory();
}
