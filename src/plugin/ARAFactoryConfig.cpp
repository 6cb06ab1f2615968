#include "plugin/ARAFactoryConfig.h"

#include "plugin/ARADocumentController.h"

const ARAFactoryConfig& ARAFactoryConfig::instance()
{
    static const ARAFactoryConfig config;
    return config;
}

ara::Factory& ARAFactoryConfig::factory()
{
    static ara::Factory araFactory (instance());
    return araFactory;
}

std::unique_ptr<ara::DocumentControllerBase> ARAFactoryConfig::createDocumentController (const ara::HostInstance& host) const
{
    return std::make_unique<ARADocumentController> (host);
}
