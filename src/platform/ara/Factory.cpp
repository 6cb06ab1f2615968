/*
 * Agrees on an API generation with the host and then owns the document controllers made under it.
 * Creation depends on that agreement; destruction does not, so controllers can still be taken down
 * after uninitialise().
 */
#include "platform/ara/Factory.h"

#include <algorithm>

namespace ara
{
    Factory::~Factory()
    {
        // Each pass removes one entry, so the loop ends, with the newest controller going first.
        while (! controllers.empty())
            destroyDocumentController (controllers.back().get());
    }

    std::optional<ApiGeneration> Factory::negotiateApiGeneration (ApiGeneration hostLowest, ApiGeneration hostHighest,
                                                                  ApiGeneration plugInLowest, ApiGeneration plugInHighest)
    {
        // With a host range of 1 to 3 and a plug-in range of 2 to 5, highest is 3 and lowest is 2,
        // so 3 is chosen. A host that speaks only 1 gives highest 1 below lowest 2, and there is
        // no result.
        const auto highest = std::min (hostHighest, plugInHighest);
        const auto lowest = std::max (hostLowest, plugInLowest);

        if (hostLowest > hostHighest || highest < lowest)
            return std::nullopt;

        return highest;
    }

    bool Factory::initialise (ApiGeneration hostLowest, ApiGeneration hostHighest)
    {
        // Replaces an earlier agreement even when this one fails.
        generation = negotiateApiGeneration (hostLowest, hostHighest, config.getLowestSupportedApiGeneration(),
                                             config.getHighestSupportedApiGeneration());
        return generation.has_value();
    }

    void Factory::uninitialise()
    {
        generation.reset();
    }

    DocumentControllerBase* Factory::createDocumentController (const HostInstance& host)
    {
        if (! generation.has_value())
            return nullptr;

        auto controller = config.createDocumentController (host);

        if (controller == nullptr)
            return nullptr;

        controllers.push_back (std::move (controller));
        return controllers.back().get();
    }

    bool Factory::destroyDocumentController (DocumentControllerBase* controller)
    {
        const auto found = std::find_if (controllers.begin(), controllers.end(),
                                         [controller] (const auto& c) { return c.get() == controller; });

        if (found == controllers.end())
            return false;

        // Taken out of the list before teardown, so a hook that asks for the same controller's
        // destruction again gets false.
        auto owned = std::move (*found);
        controllers.erase (found);
        // Must precede the next line, which gives up ownership; the hooks need the derived
        // controller intact.
        owned->teardown();
        config.destroyDocumentController (std::move (owned));
        return true;
    }

    bool Factory::isCompatibleDocumentArchiveId (const juce::String& archiveId) const
    {
        if (archiveId == config.getDocumentArchiveId())
            return true;

        for (int32_t i = 0; i < config.getCompatibleDocumentArchiveIdsCount(); ++i)
            if (config.getCompatibleDocumentArchiveId (i) == archiveId)
                return true;

        return false;
    }

    std::vector<ContentType> Factory::analyzeableContentTypes() const
    {
        std::vector<ContentType> types;

        for (int32_t i = 0; i < config.getAnalyzeableContentTypesCount(); ++i)
            types.push_back (config.getAnalyzeableContentType (i));

        return types;
    }
}
